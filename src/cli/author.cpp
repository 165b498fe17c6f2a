/*
 * Writes the developer screen from top to bottom, the contact lines framed by two rules, and
 * leaves the flush to the Output, whose destructor does it at the latest.
 */
#include "cli/author.hpp"

#include "cli/author_settings.hpp"

namespace ccommit {

void Author(Output& out) {
  constexpr std::string_view kRule = "----------------------------------------\n";
  out.Write("welcome to our website ");
  out.Write(author_settings::kWebsite);
  out.Write("\n");
  out.Write(kRule);
  out.Write("腾讯扣扣：");
  out.Write(author_settings::kQQ);
  out.Write("\n");
  out.Write("电子邮箱：");
  out.Write(author_settings::kEmail);
  out.Write("\n");
  out.Write(kRule);
  out.Write(author_settings::kRights);
  out.Write("\n");
}

}  // namespace ccommit
