/* A tiny module for the loading tests: one plain export and one whose name starts with '_'. */
__attribute__((visibility("default"))) int GetAnswer(void) { return 42; }
__attribute__((visibility("default"))) int _Plain(int x) { return x * 2; }
