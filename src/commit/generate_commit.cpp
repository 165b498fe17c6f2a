/*
 * Joins the answers into the text given to git, without checking or wrapping them. With type feat,
 * scope ui, subject x and no optional part, the result is "feat(ui): x" and two line ends.
 */
#include "commit/generate_commit.hpp"

namespace ccommit {

std::string GenerateCommit(const CommitParts& parts) {
  constexpr std::string_view kBreakingLabel = "BREAKING CHANGE: ";
  constexpr std::string_view kClosesLabel = "Closes fix ";
  // Without a type the message starts at "(".
  std::string_view name = parts.Type ? parts.Type->Name : std::string_view();

  std::string message;
  message.append(name).append("(").append(parts.Scope).append("): ");
  message.append(parts.Subject).append("\n\n");
  if (parts.Body) message.append(*parts.Body).append("\n\n");
  if (parts.BreakingChange)
    message.append(kBreakingLabel).append(*parts.BreakingChange).append("\n\n");
  if (parts.Closes) message.append(kClosesLabel).append(*parts.Closes);
  return message;
}

}  // namespace ccommit
