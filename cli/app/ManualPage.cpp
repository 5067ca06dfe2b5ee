// Writes the manual page, made from the help text, to the file named by the
// one argument: the build runs it, so --help and the page never disagree.
#include <fstream>
#include <iostream>

#include "app/HelpText.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gapwright_manual_page OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << cli::HelpAsManualPage(GAPWRIGHT_VERSION);
  out.close();
  if (!out) {
    std::cerr << "gapwright_manual_page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
