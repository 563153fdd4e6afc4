/*
 * Builds the words a scan ends with from plain counts and the list of skipped items, each function
 * returning a new string and keeping no state between calls. Refusals and the end text choose
 * fixed words by outcome or by Cancel. UnwrittenFoldersText and ScanSummaryText both walk the
 * skipped list: the first keeps only items it lists, the second tallies items by their Why.
 * ReportedApart and SkippedItemText let quavette-scan print some items one by one, while
 * ScanSummaryText counts every one.
 */
#include "scan/ScanTexts.h"

namespace quavette {

std::string ScanRefusalText(ScanCommand::Outcome outcome) {
    switch (outcome) {
    case ScanCommand::Outcome::NoLocation:
        return "Specify location!";
    case ScanCommand::Outcome::NoKinds:
        return "Specify files extensions!";
    case ScanCommand::Outcome::Busy:
        return "Another scan of this catalogue is running. Try again when it has finished.";
    // Ready is no refusal, so it gives the empty string, as any outcome not named in the switch
    // does.
    case ScanCommand::Outcome::Ready:
        break;
    }
    return {};
}

std::string ScanEndText(bool cancelled, std::size_t playlistsWritten) {
    if (!cancelled) return "Searching complete!";
    // Three playlists give "Searching stopped: 3 playlists written."; zero gives "0 playlists",
    // since only exactly one takes the singular.
    return "Searching stopped: " + std::to_string(playlistsWritten) +
           (playlistsWritten == 1 ? " playlist" : " playlists") + " written.";
}

std::string ScanCountsText(std::size_t foldersSearched, std::size_t playlistsWritten) {
    return "Folders searched: " + std::to_string(foldersSearched) +
           "    Playlists written: " + std::to_string(playlistsWritten);
}

std::string UnwrittenFoldersText(const std::vector<SkippedItem>& skipped, std::size_t listed) {
    std::string text;
    std::size_t shown = 0, unlisted = 0;
    for (const SkippedItem& s : skipped) {
        // Hand-made playlists are listed here beside unwritable folders; every other kind of
        // skipped item is passed over without being counted.
        if (s.why != SkippedItem::Why::PlaylistNotWritten && s.why != SkippedItem::Why::HandMade) continue;
        // Once `listed` items are shown the rest are only counted: with listed 2 and five such
        // items, two lines appear, then "... and 3 more".
        if (shown == listed) {
            ++unlisted;
            continue;
        }
        // The heading goes before the first item and a line break before each later one, so the
        // text never ends with a line break.
        text += shown++ == 0 ? "No playlist could be written in these folders, so they were left out:\n" : "\n";
        text += s.path + " (" + s.reason + ")";
    }
    if (unlisted) text += "\n... and " + std::to_string(unlisted) + " more";
    return text;
}

// Items whose name holds a line break are left to the summary's count.
bool ReportedApart(const SkippedItem& item) { return item.why != SkippedItem::Why::LineBreak; }

std::string SkippedItemText(const SkippedItem& item, const std::function<std::string(std::string_view)>& shown) {
    return "skipped " + shown(item.path) + ": " + shown(item.reason);
}

std::string ScanSummaryText(std::size_t foldersSearched, std::size_t filesSeen, std::size_t playlistsWritten,
                            const std::vector<SkippedItem>& skipped) {
    std::size_t lineBreaks = 0, notHeld = 0, handMade = 0;
    for (const SkippedItem& s : skipped) {
        lineBreaks += s.why == SkippedItem::Why::LineBreak ? 1 : 0;
        notHeld += s.why == SkippedItem::Why::NameNotHeld ? 1 : 0;
        handMade += s.why == SkippedItem::Why::HandMade ? 1 : 0;
    }
    // Folders not writable are what remain after the three tallied kinds: 10 skipped with 2 line
    // breaks, 1 name not held and 3 hand-made gives 7.
    std::string text = std::to_string(foldersSearched) + " folders searched, " + std::to_string(filesSeen) +
                       " music files, " + std::to_string(playlistsWritten) + " playlists written, " +
                       std::to_string(skipped.size()) + " skipped (" + std::to_string(lineBreaks) +
                       " names with line breaks, " + std::to_string(skipped.size() - lineBreaks - notHeld - handMade) +
                       " folders not writable";
    // Only where there are any, so the line reads as it always did for a library without them.
    if (handMade > 0) text += ", " + std::to_string(handMade) + " hand-made playlists kept";
    // Only where the system has a code page to fall outside of.
    if (notHeld > 0) text += ", " + std::to_string(notHeld) + " names outside the code page";
    // The parenthesis closes after whichever optional counts were added.
    return text + ")";
}

}  // namespace quavette
