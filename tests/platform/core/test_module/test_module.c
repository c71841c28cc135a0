/* A tiny module for the loading tests: one plain export and one whose name starts with '_'. Built
   twice; the second build answers otherwise and is larger, so that the loader maps it elsewhere. */
#ifndef TU_TEST_ANSWER
#define TU_TEST_ANSWER 42
#endif
#ifdef TU_TEST_PADDING
__attribute__((visibility("default"))) const char Padding[TU_TEST_PADDING] = {1};
#endif
__attribute__((visibility("default"))) int GetAnswer(void) { return TU_TEST_ANSWER; }
__attribute__((visibility("default"))) int _Plain(int x) { return x * 2; }
