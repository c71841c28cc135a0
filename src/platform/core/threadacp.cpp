// The ANSI code page of one thread: while set, CP_ACP and CP_THREAD_ACP on that thread mean it
// instead of the process's setting, so a dialog shown in a language of another script can carry
// that language's letters through the 8-bit text calls from load to screen.
#include "core_internal.h"

namespace {

thread_local UINT t_threadAcp = 0;  // 0: the process's ANSI code page

}  // namespace

namespace tu::core {

UINT ThreadAcp() { return t_threadAcp; }

}  // namespace tu::core

extern "C" {

UINT PlatformSetThreadACP(UINT codePage) {
  const UINT previous = t_threadAcp;
  if (codePage == 0) {
    t_threadAcp = 0;
  } else if (codePage != CP_ACP && codePage != CP_THREAD_ACP && tu::core::ResolveCodePage(codePage) == codePage) {
    t_threadAcp = codePage;
  }
  return previous;
}

}  // extern "C"
