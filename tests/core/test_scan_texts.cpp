/*
 * Checks the fixed English wording that scans produce: the end line for a finished or stopped
 * scan, the counts line, the list of folders whose playlist could not be written, the headless
 * scanner's per-item and summary lines, and the refusal words for each ScanCommand outcome. Each
 * test feeds plain values or small SkippedItem vectors to the text functions and compares whole
 * strings, so any change of wording, spacing or plural form shows up here. The tests share no
 * state and can run in any order.
 */
#include "scan/ScanTexts.h"

#include <gtest/gtest.h>

using namespace quavette;

TEST(ScanTexts, EndAndCounts) {
    // Each row pairs the two inputs of ScanEndText with the exact sentence. A scan that was not
    // cancelled drops the written count (7 gives the same words as 0). A stopped scan uses the
    // singular "playlist" only for exactly 1.
    struct Case {
        bool cancelled;
        std::size_t written;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, "Searching complete!"},
        {false, 7, "Searching complete!"},
        {true, 0, "Searching stopped: 0 playlists written."},
        {true, 1, "Searching stopped: 1 playlist written."},
        {true, 2, "Searching stopped: 2 playlists written."},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanEndText(c.cancelled, c.written), c.text);
    // The two counts are separated by four spaces, and the comparison is character for character.
    EXPECT_EQ(ScanCountsText(12, 3), "Folders searched: 12    Playlists written: 3");
}

// Only the folders without a playlist are listed, the first `listed` of them, then how many more.
TEST(ScanTexts, UnwrittenFoldersListedUpToTheLimit) {
    using Why = SkippedItem::Why;
    // A list holding only a line-break skip gives an empty string, so an empty result means no
    // unwritten folders.
    const std::vector<SkippedItem> none = {{"/m/a\nb.mp3", Why::LineBreak, "name holds a line break"}};
    EXPECT_EQ(UnwrittenFoldersText(none, 2), "");
    const std::vector<SkippedItem> three = {{"/m/x/", Why::PlaylistNotWritten, "Permission denied"},
                                            {"/m/a\nb.mp3", Why::LineBreak, "name holds a line break"},
                                            {"/m/y/", Why::PlaylistNotWritten, "Read-only file system"},
                                            {"/m/z/", Why::PlaylistNotWritten, "No space left on device"}};
    // The LineBreak item among the folders is left out. The other three keep their input order,
    // each followed by its reason in parentheses. A limit of 20, above the count, adds no tail
    // line.
    EXPECT_EQ(UnwrittenFoldersText(three, 20),
              "No playlist could be written in these folders, so they were left out:\n"
              "/m/x/ (Permission denied)\n/m/y/ (Read-only file system)\n/m/z/ (No space left on device)");
    // With a limit of 2, the first two folders are listed and the third becomes "... and 1 more".
    // The tail counts only folders not written, not the skipped line-break name.
    EXPECT_EQ(UnwrittenFoldersText(three, 2),
              "No playlist could be written in these folders, so they were left out:\n"
              "/m/x/ (Permission denied)\n/m/y/ (Read-only file system)\n... and 1 more");
}

TEST(ScanTexts, HeadlessReportAndSummary) {
    using Why = SkippedItem::Why;
    const std::vector<SkippedItem> skipped = {{"/m/a\nb.mp3", Why::LineBreak, "name holds a line break"},
                                              {"/m/x/", Why::PlaylistNotWritten, "Permission denied"}};
    // ReportedApart splits items printed one by one from items only counted: the line-break name
    // is only counted, while the unwritable folder is printed.
    EXPECT_FALSE(ReportedApart(skipped[0]));
    EXPECT_TRUE(ReportedApart(skipped[1]));
    // The formatter wraps its input in angle brackets, which shows that SkippedItemText passes
    // both the path and the reason through it.
    const auto bracketed = [](std::string_view s) { return "<" + std::string(s) + ">"; };
    EXPECT_EQ(SkippedItemText(skipped[1], bracketed), "skipped </m/x/>: <Permission denied>");
    // The arguments are folders searched, music files, playlists written and the skipped list. The
    // parenthesis breaks the 2 skipped down by Why.
    EXPECT_EQ(ScanSummaryText(5, 40, 4, skipped),
              "5 folders searched, 40 music files, 4 playlists written, 2 skipped (1 names with line breaks, "
              "1 folders not writable)");
    std::vector<SkippedItem> lost = skipped;
    // A NameNotHeld item raises the skipped total to 3 and adds a code-page group to the
    // parenthesis, a group that is absent while its count is zero.
    lost.push_back({"/m/\x81.mp3", Why::NameNotHeld, "the name has characters the system's code page cannot hold"});
    EXPECT_EQ(ScanSummaryText(5, 40, 4, lost),
              "5 folders searched, 40 music files, 4 playlists written, 3 skipped (1 names with line breaks, "
              "1 folders not writable, 1 names outside the code page)");
    // A hand-made playlist kept is no folder that could not be written.
    std::vector<SkippedItem> kept = skipped;
    // A HandMade item is also reported apart, but it is counted in its own group rather than among
    // folders not writable, which stays at 1.
    kept.push_back({"/m/own/", Why::HandMade, "a playlist this program did not write stands there"});
    EXPECT_TRUE(ReportedApart(kept.back()));
    EXPECT_EQ(ScanSummaryText(5, 40, 4, kept),
              "5 folders searched, 40 music files, 4 playlists written, 3 skipped (1 names with line breaks, "
              "1 folders not writable, 1 hand-made playlists kept)");
    // With nothing at all, the line-break and not-writable groups still show as 0, while the
    // code-page and hand-made groups stay out.
    EXPECT_EQ(ScanSummaryText(0, 0, 0, {}),
              "0 folders searched, 0 music files, 0 playlists written, 0 skipped (0 names with line breaks, "
              "0 folders not writable)");
}

// The window and quavette-scan refuse with the same words.
TEST(ScanRefusalText, EachRefusalHasItsWordsAndReadyHasNone) {
    // Ready maps to an empty string: no refusal words to show.
    const std::pair<ScanCommand::Outcome, std::string> cases[] = {
        {ScanCommand::Outcome::NoLocation, "Specify location!"},
        {ScanCommand::Outcome::NoKinds, "Specify files extensions!"},
        {ScanCommand::Outcome::Busy, "Another scan of this catalogue is running. Try again when it has finished."},
        {ScanCommand::Outcome::Ready, ""},
    };
    for (const auto& [outcome, text] : cases) EXPECT_EQ(ScanRefusalText(outcome), text);
}
