#include "text/printable.hpp"

#include <utf8proc.h>

namespace ccommit {

bool IsPrintable(char32_t c) {
  if (c == U' ') return true;
  if (c > 0x10FFFF) return false;
  // utf8proc numbers the categories L, M, N, P and S one after another,
  // from Lu to So, ahead of the separators, controls and the rest.
  static_assert(UTF8PROC_CATEGORY_LU == 1 && UTF8PROC_CATEGORY_SO == 22 &&
                UTF8PROC_CATEGORY_ZS == 23);
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

}  // namespace ccommit
