// A regular file in UTF-8 or UTF-16 edited in parts read one after the
// other, after a first pass has checked all of it: reads stay in the caches,
// and nothing goes out for a text that does not decode. UTF-16 is edited as
// stored, unit by unit. Large files are checked and edited on several
// threads.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "edit/StreamSink.h"
#include "input/InputOptions.h"

namespace cli {

// The file's text edited to sink (which takes each piece before Flush
// returns); whether it changed (with check, as soon as that is known).
// Nothing when the file takes the whole-text path (another encoding, UTF-16
// under --lines, a fault to report, a descriptor not at the start). Reads
// never go past the size the file had when opened.
std::optional<bool> EditFileInParts(int fd, const TInputOptions& options, TStreamSink& sink);
// The same for a descriptor at the start of the file, whose state was opened.
std::optional<bool> EditFileInParts(int fd, const struct stat& opened, const TInputOptions& options,
                                    TStreamSink& sink);

}  // namespace cli
