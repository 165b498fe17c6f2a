// Built with the include paths of the editor's library only: the questions
// sit above the editor, so this include must not be found.
#include "questions/questionnaire.hpp"
