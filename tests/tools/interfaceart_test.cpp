// The pictures embedded in the program are the ones the drawings make: the
// generated source is regenerated whenever a drawing changes.
#include <gtest/gtest.h>

#include <vector>

#include "base/BZip2.h"
#include "graphics/embed.h"
#include "tools/interfaceart.h"

namespace {

// Draws the pictures afresh and compares them with the embedded ones twice: the decompressed block
// against the drawing's stored bytes, and the loaded image's size against the drawing's size. Rows
// and drawings are matched by index alone, so a new drawing needs a row at its own position.
TEST(InterfaceArt, TheEmbeddedBlocksHoldTheCurrentDrawings) {
    struct TEmbedded {
        const TEmbeddedBlock& Block;
        const TXif& Image;
    };
    const TEmbedded embedded[] = {{PrevCornerBlock, PrevCornerImage}, {NextCornerBlock, NextCornerImage},
                                  {CloseBlock, CloseImage},           {MinimiseBlock, MinimiseImage},
                                  {AboutBlock, AboutImage},           {PrintBlock, PrintImage},
                                  {BackBlock, BackImage},             {BoxBlock, BoxImage},
                                  {ProgramIcon16Block, ProgramIcon16Image}, {ProgramIcon32Block, ProgramIcon32Image}};
    const std::vector<TInterfaceArt> art = DrawInterfaceArt();
    // Fatal, because the loop indexes the table by positions in art and would run past its end
    // with more drawings than rows.
    ASSERT_EQ(art.size(), std::size(embedded));
    // The rows hold references, so what these two calls load is visible through a table built
    // before them.
    LoadInterfaceImages();
    LoadProgramIcon();
    for (size_t i = 0; i < art.size(); ++i) {
        SCOPED_TRACE(art[i].Name);
        const TDecompressed stored = DecompressBuffer(embedded[i].Block.Data, embedded[i].Block.Length, 0);
        const std::vector<uint8_t> drawn = art[i].StoredBytes();
        ASSERT_EQ(std::vector<uint8_t>(stored.Data.get(), stored.Data.get() + stored.Length), drawn)
            << "src/graphics/embedpixels.cpp is out of date: run leafkit-tool interface-images "
               "src/graphics/embedpixels.cpp";
        EXPECT_EQ(embedded[i].Image.Width, art[i].Width);
        EXPECT_EQ(embedded[i].Image.Height, art[i].Height);
    }
}

}  // namespace
