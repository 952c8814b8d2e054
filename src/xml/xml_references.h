// Entity and character references in the character data of a reply.
#pragma once
#include <cstdint>

// Replaces, in place, the five predefined entities (&amp; &lt; &gt; &quot;
// &apos;) and numeric character references (&#N; &#xH;, written out in UTF-8
// as the document's own characters are) by what they stand for. An "&" that
// starts no complete, valid reference is kept as it stands, so texts from
// peers that do not escape their "&" arrive unchanged. Decoding never makes
// the text longer. Returns the new length; the text stays terminated when it
// was.
int32_t XmlDecodeReferences(char* text, int32_t length);
