/*
 * Hands the process arguments to Run and exits with its status.
 */
#include "cli/run.hpp"

int main(int argc, char** argv) { return ccommit::Run(argc, argv); }
