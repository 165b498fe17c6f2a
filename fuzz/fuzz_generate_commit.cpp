// Composing the message. The first byte picks the type, the second which of
// the optional parts are present; the rest, split at NUL bytes, gives the
// scope, the subject, the body, the breaking-change note and the closed
// issues.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commit/generate_commit.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const ccommit::CommitType& type = ccommit::CommitTypes[data[0] % ccommit::CommitTypes.size()];
  const unsigned present = data[1];
  std::vector<std::string> pieces = fuzz::SplitAtNul(data + 2, size - 2);
  pieces.resize(5);

  ccommit::CommitParts parts;
  parts.Type = &type;
  parts.Scope = pieces[0];
  parts.Subject = pieces[1];
  if (present & 1) parts.Body = pieces[2];
  if (present & 2) parts.BreakingChange = pieces[3];
  if (present & 4) parts.Closes = pieces[4];

  const std::string message = ccommit::GenerateCommit(parts);

  const std::string header =
      std::string(type.Name) + "(" + parts.Scope + "): " + parts.Subject + "\n\n";
  FUZZ_CHECK(message.starts_with(header));
  if (parts.Closes) FUZZ_CHECK(message.ends_with("Closes fix " + *parts.Closes));
  else FUZZ_CHECK(message.ends_with("\n\n"));

  // Each present part in its place, in order, byte for byte, and nothing
  // after the last.
  std::size_t at = header.size();
  const auto block = [&](const std::string& text) {
    FUZZ_CHECK(message.compare(at, text.size(), text) == 0);
    at += text.size();
  };
  if (parts.Body) block(*parts.Body + "\n\n");
  if (parts.BreakingChange) block("BREAKING CHANGE: " + *parts.BreakingChange + "\n\n");
  if (parts.Closes) block("Closes fix " + *parts.Closes);
  FUZZ_CHECK(at == message.size());
  return 0;
}
