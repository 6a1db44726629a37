// docs/errors.md is what the catalogue says: the committed file must be the generator's
// output, so a catalogue change without its document fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ErrorsDoc.h"
#include "core/Explanations.h"

namespace {

TEST(ErrorsDoc, CommittedFileIsCurrent) {
  const std::filesystem::path file = std::filesystem::path(QUILLEX_SOURCE_DIR) / "docs" / "errors.md";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << file;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_TRUE(committed.str() == quillex::ErrorsDocument())
      << "docs/errors.md differs from the message catalogue; rewrite it with "
         "`cmake --build <build folder> --target errors-doc` and commit it";
}

TEST(ErrorsDoc, ListsEveryEntryWithItsRemedy) {
  const std::string doc = quillex::ErrorsDocument();
  for (const quillex::Explanation& entry : quillex::AllExplanations()) {
    const std::string firstLine = entry.message.substr(0, entry.message.find('\n'));
    EXPECT_NE(doc.find("### `" + firstLine + "`"), std::string::npos) << entry.message;
    EXPECT_NE(doc.find("**What to do:** " + entry.remedy + "\n"), std::string::npos) << entry.message;
  }
}

}  // namespace
