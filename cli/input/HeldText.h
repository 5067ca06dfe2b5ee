// A text held whole in memory (a small file read at once, an input in an
// encoding that is not edited in parts): checked, its encoding detected when
// none is known, and edited to a sink.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "edit/CodeUnits.h"
#include "edit/ForwardWalk.h"
#include "encoding/Encoding.h"
#include "input/InputOptions.h"
#include "input/Sinks.h"

namespace cli {

// Edits bytes (the whole input, byte-order mark included) to sink; known:
// the encoding by request or mark, else detected from the bytes. Throws
// before anything reaches sink when the text cannot be edited. Returns the
// encoding.
TDetectedEncoding EditHeldText(std::string_view bytes, const std::optional<TDetectedEncoding>& known,
                               const TInputOptions& options, TBufferedSink& sink);

// Throws, naming the line, when a text taken for cp932 or EUC-JP by a guess
// would be edited differently under the other reading. bytes: the text after
// its mark.
void RefuseReadingDifference(std::string_view bytes, const TDetectedEncoding& encoding, const TInputOptions& options);

// The walk of the options' operation over text of layout.
std::unique_ptr<TForwardWalk> MakeWalk(const TInputOptions& options, TUnitLayout layout,
                                       std::string_view fullWidthSpace, std::size_t offset);

// The units the walk takes for an encoding edited without conversion.
TUnitLayout LayoutOf(TEncodingKind kind);

}  // namespace cli
