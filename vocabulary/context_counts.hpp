#pragma once
// What the context coders count as they code, for a caller's result record.

struct ContextCounts {
    long outliers = 0;  // codes stored above 255
    long extra = 0;     // the "extra" figure of the report line
};
