// rescomp: compiles a resource folder into one C++ source, or checks that every control text fits.
//   rescomp DIR -o OUT.cpp [--symbol NAME]
//   rescomp --check-fit DIR
#include <fstream>
#include <iostream>
#include <sstream>

#include "rescomp.h"

namespace {

// Returns 2 so that argument errors can end main with return Usage(); --help prints the same text
// but exits with 0.
int Usage() {
  std::cerr << "usage: rescomp DIR -o OUT.cpp [--symbol NAME]\n"
               "       rescomp --check-fit DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, outPath, symbol = "ThermaluiResources";
  bool checkFit = false;
  // Options and the folder may come in any order. -o and --symbol take the next argument only when
  // one is left; otherwise they fall through to the unknown-option branch.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check-fit") checkFit = true;
    else if (a == "-o" && i + 1 < argc) outPath = argv[++i];
    else if (a == "--symbol" && i + 1 < argc) symbol = argv[++i];
    else if (a == "-h" || a == "--help") { Usage(); return 0; }
    else if (!a.empty() && a[0] == '-') { std::cerr << "rescomp: unknown option " << a << "\n"; return Usage(); }
    else if (dir.empty()) dir = a;
    else { std::cerr << "rescomp: more than one folder given\n"; return Usage(); }
  }
  // -o is needed only when compiling; --check-fit writes nothing.
  if (dir.empty() || (!checkFit && outPath.empty())) return Usage();

  rescomp::Resources res;
  std::vector<rescomp::Diagnostic> diags;
  bool ok = rescomp::LoadFolder(dir, res, diags);
  for (auto& d : diags) {
    // Loader paths are relative to the folder, so the folder is put in front of them; folder-level
    // faults already carry the folder as their file.
    d.file = (d.file == dir ? d.file : dir + "/" + d.file);
    std::cerr << d.Format() << "\n";
  }
  if (!ok) {
    std::cerr << "rescomp: " << diags.size() << " error(s) in " << dir << "\n";
    return 1;
  }
  if (checkFit) {
    auto misfits = rescomp::CheckFit(res);
    // Misfits go to standard output with the folder in front, and any misfit makes the exit status
    // 1.
    for (const auto& m : misfits) std::cout << dir << "/" << m.Format() << "\n";
    std::cerr << "rescomp: " << res.dialogs.size() << " dialog(s) checked, " << misfits.size() << " text(s) do not fit\n";
    return misfits.empty() ? 0 : 1;
  }
  std::ostringstream text;
  // The source is generated in full before the output file is opened and truncated.
  rescomp::WriteSource(res, symbol, text);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  if (!out || !(out << text.str()) || !out.flush()) {
    std::cerr << "rescomp: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}
