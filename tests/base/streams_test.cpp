/*
 * Pins down how the three stream classes differ behind the same calls for reading, writing,
 * seeking and resizing: TMemFile owns its bytes and grows, TPtrFile works in a block it borrows,
 * and TDiskFile works on a file. Reads deliver what is there and return the count, down to 0 at or
 * past the end. The main differences lie in SetSize: growing fills a memory file with zeros,
 * changes only the stated size of a borrowed block, and does nothing to a disk file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

#include "base/MyClasses.h"
#include "support/temp_dir.h"

namespace {

// Byte i holds i + 1, so a value tells its offset and, in the short runs used here, none is 0 and
// can be mistaken for filling.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}

}  // namespace

// ---- TMemFile

TEST(MemFile, SetSizeZeroClampsThePosition) {
    TMemFile file;
    auto bytes = Counting(20);
    file.Write(bytes.data(), 20);
    // Position 10 lies past the new end of 0, so SetSize has to pull it back.
    file.Seek(10);
    file.SetSize(0);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Position(), 0);
}

TEST(MemFile, SetSizeLargerZeroFillsAndKeepsThePosition) {
    TMemFile file;
    auto bytes = Counting(4);
    file.Write(bytes.data(), 4);
    file.Seek(2);
    // Position 2 is still inside the larger file, so it stays; the four new bytes are zeros.
    file.SetSize(8);
    EXPECT_EQ(file.Position(), 2);
    EXPECT_EQ(file.Data, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(MemFile, WritePastTheEndZeroFillsTheGap) {
    TMemFile file;
    // Seeking past the end changes nothing by itself; the gap is filled when the write comes.
    file.Seek(8);
    auto bytes = Counting(4);
    file.Write(bytes.data(), 4);
    EXPECT_EQ(file.Size(), 12);
    EXPECT_EQ(file.Position(), 12);
    EXPECT_EQ(file.Data, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(MemFile, ReadsPastTheEndDeliverWhatIsThere) {
    TMemFile file;
    auto bytes = Counting(6);
    file.Write(bytes.data(), 6);
    uint8_t out[16] = {};
    file.Seek(4);
    EXPECT_EQ(file.Read(out, 16), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(file.Position(), 6);
    EXPECT_EQ(file.Read(out, 1), 0);
    // Seek takes positions outside the file as they are, beyond the end or negative; reading there
    // gives 0 bytes and leaves the position alone.
    file.Seek(100);
    EXPECT_EQ(file.Read(out, 1), 0);
    file.Seek(-1);
    EXPECT_EQ(file.Read(out, 1), 0);
    EXPECT_EQ(file.Position(), -1);
}

// ---- TPtrFile

TEST(PtrFile, SizeZeroMeansNoSizeAndReadsNothing) {
    uint8_t block[4] = {1, 2, 3, 4};
    // A size of 0 is reported as -1, and although the block has four bytes, none may be read.
    TPtrFile file(block, 0);
    EXPECT_EQ(file.Size(), -1);
    uint8_t out = 0;
    EXPECT_EQ(file.Read(&out, 1), 0);
}

TEST(PtrFile, ReadsNeverLeaveTheBlockEvenAfterSetSizeGrowsIt) {
    auto block = Counting(8);  // exactly sized, so a stray read shows under AddressSanitizer
    TPtrFile file(block.data(), 8);
    uint8_t out[32] = {};
    // Three bytes are left from offset 5, with the values 6, 7 and 8, which leaves the position at
    // 8.
    file.Seek(5);
    EXPECT_EQ(file.Read(out, 32), 3);
    EXPECT_EQ(out[2], 8);

    file.SetSize(1000);
    EXPECT_EQ(file.Size(), 1000);
    EXPECT_EQ(file.Position(), 8) << "SetSize on a borrowed block does not clamp";
    // The stated size is now 1000, but reads still stop at the 8 bytes given at construction: 8 -
    // 6 = 2.
    file.Seek(6);
    EXPECT_EQ(file.Read(out, 32), 2);

    file.SetSize(4);
    file.Seek(2);
    EXPECT_EQ(file.Read(out, 32), 2) << "a smaller size is honoured";
}

TEST(PtrFile, ReadOnlyIgnoresWritesAndReadWriteStaysInside) {
    std::vector<uint8_t> block(4, 0);
    const uint8_t source[8] = {9, 9, 9, 9, 9, 9, 9, 9};

    // Without an access argument the block is read-only, and an ignored write does not move the
    // position either.
    TPtrFile readOnly(block.data(), 4);
    readOnly.Write(source, 2);
    EXPECT_EQ(block, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(readOnly.Position(), 0);

    TPtrFile writable(block.data(), 4, TPtrAccess::ReadWrite);
    writable.Seek(2);
    // Only two of the eight bytes fit between offset 2 and the end; the rest are dropped, as a
    // borrowed block cannot grow.
    writable.Write(source, 8);
    EXPECT_EQ(block, (std::vector<uint8_t>{0, 0, 9, 9}));
    EXPECT_EQ(writable.Position(), 4);
}

// ---- TDiskFile

class DiskFile : public ::testing::Test {
protected:
    std::unique_ptr<TDiskFile> Filled(const std::string& name, size_t n) {
        WriteFileBytes(Dir / name, Counting(n));
        // Open hands back a raw pointer that the caller owns. The file it opens already holds the
        // bytes 1 to n.
        return std::unique_ptr<TDiskFile>(TDiskFile::Open(Dir / name));
    }
    // Each test gets a folder of its own, which outlives the streams local to the test body.
    TTempDir Dir;
};

TEST_F(DiskFile, OpenCreatesAMissingFileEmpty) {
    std::string path = Dir / "missing.bin";
    std::unique_ptr<TDiskFile> file(TDiskFile::Open(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(file->Size(), 0);
    EXPECT_EQ(file->Position(), 0);
}

TEST_F(DiskFile, OpenKeepsAnExistingFileAndCreateTruncatesIt) {
    // The stream returned here is destroyed at the end of the statement, so the file is no longer
    // open when Create truncates it.
    EXPECT_EQ(Filled("a.bin", 10)->Size(), 10);
    std::unique_ptr<TDiskFile> created(TDiskFile::Create(Dir / "a.bin"));
    EXPECT_EQ(created->Size(), 0);
}

TEST_F(DiskFile, ReadAtTheEndReturnsZeroAndNearTheEndFewer) {
    auto file = Filled("a.bin", 10);
    uint8_t out[16];
    file->Seek(7);
    EXPECT_EQ(file->Read(out, 16), 3);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(file->Read(out, 16), 0);
}

TEST_F(DiskFile, SetSizeLargerChangesNeitherFileNorPosition) {
    auto file = Filled("a.bin", 10);
    file->Seek(4);
    // Unlike a memory file, a disk file ignores a larger size; only a write past the end makes it
    // longer.
    file->SetSize(100);
    EXPECT_EQ(file->Size(), 10);
    EXPECT_EQ(file->Position(), 4);
    EXPECT_EQ(std::filesystem::file_size(Dir / "a.bin"), 10u);
}

TEST_F(DiskFile, SetSizeSmallerCutsAndSeeksThere) {
    auto file = Filled("a.bin", 10);
    file->Seek(9);
    // The old position 9 would lie beyond the new end, so it moves to 6, and the file on disk is
    // checked to have kept its first six bytes.
    file->SetSize(6);
    EXPECT_EQ(file->Size(), 6);
    EXPECT_EQ(file->Position(), 6);
    EXPECT_EQ(ReadFileBytes(Dir / "a.bin"), Counting(6));
}

TEST_F(DiskFile, SetSizeEqualOnlyClampsThePosition) {
    auto file = Filled("a.bin", 10);
    // Position 30 is past the end of the ten bytes; setting the size the file already has brings
    // it back to 10.
    file->Seek(30);
    file->SetSize(10);
    EXPECT_EQ(file->Position(), 10);
    EXPECT_EQ(file->Size(), 10);
}

TEST_F(DiskFile, WritesAndReadsInterleave) {
    auto file = Filled("a.bin", 10);
    uint8_t out[4] = {};
    const uint8_t marks[2] = {0xAA, 0xBB};
    ASSERT_EQ(file->Read(out, 4), 4);
    // No Seek comes between, so the stream itself must switch from reading to writing at offset 4,
    // and back again at offset 6.
    file->Write(marks, 2);  // right after a read
    EXPECT_EQ(file->Position(), 6);
    EXPECT_EQ(file->Read(out, 2), 2);  // right after a write
    EXPECT_EQ(out[0], 7);
    file->Seek(12);
    // The file had ten bytes, so offsets 10 and 11 become zeros and the mark at 12 makes the size
    // 13.
    file->Write(marks, 1);  // past the end: the gap reads as zeros
    EXPECT_EQ(file->Size(), 13);
    file->Seek(4);
    uint8_t all[9] = {};
    ASSERT_EQ(file->Read(all, 9), 9);
    EXPECT_EQ(std::vector<uint8_t>(all, all + 9), (std::vector<uint8_t>{0xAA, 0xBB, 7, 8, 9, 10, 0, 0, 0xAA}));
}

TEST_F(DiskFile, SizeStaysRightWhenTheWorkingDirectoryChanges) {
    auto file = [&] {
        // Lives only as long as the lambda, so Size and SetSize below run outside the scope in
        // which the relative name was opened.
        TWorkingDirectory inDir(Dir.Path);
        WriteFileBytes("local.bin", Counting(5));
        return std::unique_ptr<TDiskFile>(TDiskFile::Open("local.bin"));
    }();
    EXPECT_EQ(file->Size(), 5);
    file->Seek(5);
    file->SetSize(2);
    EXPECT_EQ(std::filesystem::file_size(Dir / "local.bin"), 2u);
}

TEST_F(DiskFile, AFailedOpenReadsNothing) {
    // Open creates a missing file but not a missing folder. It still returns an object, which acts
    // as an empty stream: reads give 0 bytes and writes leave the position at 0.
    std::unique_ptr<TDiskFile> file(TDiskFile::Open(Dir / "no-such-folder/a.bin"));
    uint8_t out[4];
    EXPECT_EQ(file->Size(), 0);
    EXPECT_EQ(file->Read(out, 4), 0);
    file->Write(out, 4);
    EXPECT_EQ(file->Position(), 0);
}
