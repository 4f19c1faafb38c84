/*
 * Blocks in the default main context until a condition holds or a one-shot timeout fires.
 */
#include "kit/screen/main_loop.h"

#include <glib.h>

namespace quorim::kit {

bool run_main_loop_until(const std::function<bool()>& done, unsigned guard_ms) {
  if (done()) return true;
  bool timed_out = false;
  const guint guard = g_timeout_add(
      guard_ms,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  // A fired guard already removed itself, so only an unfired one needs removing.
  if (!timed_out) g_source_remove(guard);
  return done();
}

}  // namespace quorim::kit
