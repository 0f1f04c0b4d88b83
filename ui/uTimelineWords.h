// The timeline's words: a worker's state for the live view, times after the
// run's start and lengths, what a hovered span is, a row's name and, for a
// screen reader, a row's whole run in one sentence.
// Threads: plain functions, any thread. Texts through tr(), context
// TTimeline, as everywhere in the timeline. A span out of range has no
// words, nor has a row out of range or any row of an empty timeline a
// summary: the text is empty.
#pragma once

#include <cstdint>

#include <QString>

#include "trace/uJJTrace.h"
#include "ui/uTimeline.h"

// The live view's words for a worker's state.
QString StateText(const TJJLaneNow& ANow);
// "1.234567 s" after the run's start; "48.2 µs" and the like for lengths.
QString TimeText(std::int64_t ANsSinceStart);
QString DurationText(std::int64_t ANs);
// What a hovered span is, on a few lines.
QString SpanText(const TTimeline& ATimeline, std::int32_t ASpan);
// A row's name: "lock", "UI thread", "worker N".
QString RowName(std::int32_t ARow);
// A row's whole run in one sentence, for a screen reader: the lock's holds
// and queue, the lines the UI thread showed, a worker's units and waits.
QString RowSummary(const TTimeline& ATimeline, std::int32_t ARow);
