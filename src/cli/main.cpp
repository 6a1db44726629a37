// quillex-cli: the program entry. The system's capture library and adapter table; the
// program's own lines on standard output, the tools' on standard error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>

#include "cli/Cli.h"
#include "core/TerminalText.h"
#include "platform/console.h"

namespace {

// An ostream's buffer over a C stream, unbuffered on our side: the C stream buffers.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char* argv[]) {
  FileBuffer outBuffer(quillex::platform::ReserveStandardOutput());
  std::ostream out(&outBuffer);
  int status = quillex::cli::ExitFailed;
  try {
    quillex::SystemNetworkPort network;
    status = quillex::cli::RunCli(argc, argv, out, std::cerr, network);
  } catch (const std::exception& error) {
    std::cerr << "quillex-cli: " << quillex::TerminalSafe(error.what()) << std::endl;
  }
  out.flush();
  return status;
}
