#pragma once
// What a scan says when it ends, in the words of both programs: the window shows these texts in
// its message boxes and wait window, quavette-scan prints them. Each front end only chooses how
// to show them (a box, a line on standard output or error); the words are here, once.
// Texts are bytes as the catalogue holds them (paths and reasons included), for the front end
// to decode as it shows every other name.
#include "scan/ScanCommand.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

// "Searching complete!", or after Cancel "Searching stopped: N playlists written." ("1 playlist").
std::string ScanEndText(bool cancelled, std::size_t playlistsWritten);

// Why a scan was refused, for an outcome other than Ready: "Specify location!", "Specify files
// extensions!", or that another scan of the catalogue runs. Both programs answer with these.
std::string ScanRefusalText(ScanCommand::Outcome outcome);

// The wait window's counts while a scan runs.
std::string ScanCountsText(std::size_t foldersSearched, std::size_t playlistsWritten);

// The folders left out because no playlist could be written in them, as one message: a heading,
// then "path (reason)" for the first `listed` of them, then "... and N more". Empty when there
// were none (the other kinds of skipped items are not listed).
std::string UnwrittenFoldersText(const std::vector<SkippedItem>& skipped, std::size_t listed);

// One skipped item as quavette-scan reports it ("skipped PATH: REASON"), each part through
// `shown` (which makes a name safe for a terminal). Items whose name holds a line break are
// only counted: ReportedApart says which are reported one by one.
bool ReportedApart(const SkippedItem& item);
std::string SkippedItemText(const SkippedItem& item, const std::function<std::string(std::string_view)>& shown);

// quavette-scan's last line of a run: "N folders searched, N music files, N playlists written,
// N skipped (N names with line breaks, N folders not writable)", with ", N hand-made playlists
// kept" and ", N names outside the code page" before the parenthesis closes where there were any.
std::string ScanSummaryText(std::size_t foldersSearched, std::size_t filesSeen, std::size_t playlistsWritten,
                            const std::vector<SkippedItem>& skipped);

}  // namespace quavette
