// ObjectTextToBinary: the text form of a component tree (as form files are
// written in text) converted into the binary form format that TReader reads
// (the layout is in TReader.h). Input is read from its position to its end;
// the binary form is written to Output at its position.
//
// Text form:
//   object Name: TClass            (also "inherited" / "inline"; "object TClass" without a name)
//     Prop = value                 dotted names ("Font.Name") as written
//     object Child: TClass ... end
//   end
// values: integers (decimal, or $hex), reals (with '.' or an exponent;
// suffix s, c, d for single, currency, date), strings ('it''s' quoted parts
// and #nn character codes, joined directly or by '+'), identifiers
// (True/False/nil/Null and dotted names), sets [a, b], lists ( v v ),
// binary data { hex }, collections < item ... end >.
// Errors raise EParserError "<message> on line <n>".
#pragma once

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/TStream.h"

VCL_EXCEPTION(EParserError, Exception);

void ObjectTextToBinary(TStream* Input, TStream* Output);
