/*
 * Fills one tree with names that differ in letter case, then resolves a table of paths against it
 * and compares the spelling that comes back.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::old_bytes;
using testing::Tree;

TEST(LetterCase, ResolvesEachMissingComponent) {
    const Tree tree;
    // Several spellings of one name, the first in byte order neither made first nor last.
    for (const char* name :
         {"art/cat.qpx", "pics/dog.qpx", "PICS/other.qpx", "pic.qpx", "PIC.qpx", "many/Cat.qpx",
          "many/cAt.qpx", "many/CAT.qpx", "many/caT.qpx", "many/CAt.qpx", "more/cAT.qpx",
          "more/CaT.qpx", "more/caT.qpx", "more/Cat.qpx", "\xC3\xA9t\xC3\xA9.qpx"})
        tree.put(name, old_bytes);
    const FileRoot root = FileRoot::confined_to(tree.top());
    // The root belongs to the row because the last case gives a full path from the working
    // directory's root, while the others stay confined to the tree.
    struct Case {
        std::string given;
        std::string resolved;
        FileRoot root;
    };
    // An exact spelling wins, otherwise the first match in byte order, where capitals sort lower:
    // Pic.QPX finds PIC.qpx before pic.qpx. An unmatched component stays as given after the
    // resolved ones, so ART/DOG.QPX gives art/DOG.QPX. Accented capitals do not match their small
    // forms.
    const Case cases[] = {
        {"PIC.qpx", "PIC.qpx", root},
        {"pic.qpx", "pic.qpx", root},
        {"Pic.QPX", "PIC.qpx", root},
        {"ART/CAT.QPX", "art/cat.qpx", root},
        {"art/CAT.qpx", "art/cat.qpx", root},
        {"MANY/cat.qpx", "many/CAT.qpx", root},
        {"MORE/CAT.QPX", "more/CaT.qpx", root},
        {"pics/DOG.QPX", "pics/dog.qpx", root},
        {"ART/DOG.QPX", "art/DOG.QPX", root},
        {"NONE/CAT.QPX", "NONE/CAT.QPX", root},
        {"./ART//CAT.QPX", "./art//cat.qpx", root},
        {"art/../ART/CAT.QPX", "art/../art/cat.qpx", root},
        {"/ART/CAT.QPX", "/art/cat.qpx", root},
        {"\xC3\x89T\xC3\x89.QPX", "\xC3\x89T\xC3\x89.QPX", root},
        {tree / "ART/CAT.QPX", tree / "art/cat.qpx", FileRoot::working_directory()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(resolve_letter_case(row.root, row.given), row.resolved);
    }
}

} // namespace
} // namespace cellpaint
