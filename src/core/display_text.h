#pragma once

#include <QString>

// A text from a device, a file or the store, made fit to be shown. Its explicit bidirectional
// controls (the embeddings, overrides and isolates, U+202A..U+202E and U+2066..U+2069) are
// removed: they reorder what is drawn without being seen, so "evil", a right-to-left override
// and "gpj.exe" would read "evilexe.jpg". The implicit marks (U+200E, U+200F, U+061C) stay
// where the text has right-to-left letters, whose punctuation they place, and go where it has
// none, since there they could only move digits and punctuation unseen. A text that can still
// run right to left comes back wrapped in FSI..PDI, so that beside other texts, in a sentence,
// a tooltip or a line of several fields, its direction stays inside it. Anything else comes back
// as it is, without a copy: the tables call this for every field they paint.
//
// Only for what is shown: copies, exports and the store keep the text as received.
QString displayText(const QString& text);
