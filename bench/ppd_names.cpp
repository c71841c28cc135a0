// thermalui_ppd_names PPD: the page names and sizes of a PPD, read with libcups, one line each: the
// libcups side of the benchmark's whole-process comparison.
#include <cups/ppd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: thermalui_ppd_names PPD\n");
    return 2;
  }
  ppd_file_t* ppd = ppdOpenFile(argv[1]);
  if (ppd == nullptr) {
    std::fprintf(stderr, "%s: not a PPD that libcups reads\n", argv[1]);
    return 1;
  }
  for (int i = 0; i < ppd->num_sizes; ++i)
    std::printf("%s %.1f %.1f\n", ppd->sizes[i].name, ppd->sizes[i].width, ppd->sizes[i].length);
  ppdClose(ppd);
  return 0;
}
