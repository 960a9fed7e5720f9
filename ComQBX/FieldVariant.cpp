/*
 * Moves one field value between the kernel's typed field classes and a VARIANT. The two public
 * functions at the end run inside MethodFrame and hold a StreamTransfer while Get or Put picks the
 * conversion by the field's type code. Helpers throw integers, which kPassIntegers lets through
 * unchanged, so a stream's own HRESULT reaches the caller. Text, Picture and BLOB values go
 * through the client's stream, with a block buffer between the stream's small pieces and the
 * kernel.
 */
#include "ComQBX/FieldVariant.h"

#include <cmath>
#include <string>
#include <vector>

#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/tables/FBL_FieldTypes.h"

namespace {

constexpr ULONG kChunk = 1024;
// A whole multiple of kChunk (64 pieces), so full reads in StreamIn fill a block exactly.
constexpr uint32_t kBlock = 64 * 1024;

// The type code chooses T, and the dynamic_cast confirms it: a field object of another class ends
// in kQ_Failure instead of a bad reference.
template <class T>
T& As(QBX_Field* field) {
  T* typed = dynamic_cast<T*>(field);
  if (typed == nullptr) throw kQ_Failure;
  return *typed;
}

bool IsStreamType(int type) {
  return type == kTypeText || type == kTypePicture || type == kTypeBLOB;
}

bool IsNumericVt(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
      return true;
    default:
      return false;
  }
}

// Call only after IsNumericVt has accepted the type, since the default branch reads ulVal for
// whatever is left. VARIANT_TRUE comes out as -1: a Short field then stores -1, a Byte field 0
// after clamping, and a Boolean field 1.
double NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return v.iVal;
    case VT_I4:
      return v.lVal;
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    case VT_BOOL:
      return v.boolVal;
    case VT_UI1:
      return v.bVal;
    case VT_UI2:
      return v.uiVal;
    default:
      return v.ulVal;
  }
}

// A fractional value is cut toward zero, and one outside the field's range
// is clamped to it, so that no conversion is undefined.
template <class T>
T Clamp(double d, double lo, double hi) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it. For a
  // Byte field, 300 becomes 255 and 2.9 becomes 2.
  if (std::isnan(d)) return 0;
  if (d < lo) d = lo;
  if (d > hi) d = hi;
  return static_cast<T>(d);
}

void PutNumber(QBX_Field* field, const VARIANT& v) {
  const double d = NumberOf(v);
  switch (field->GetType()) {
    case kTypeBool:
      As<QBX_Boolean>(field).SetValue(d != 0 ? 1 : 0);
      break;
    case kTypeByte:
      As<QBX_Byte>(field).SetValue(Clamp<uint8_t>(d, 0, 255));
      break;
    case kTypeShort:
      As<QBX_Short>(field).SetValue(Clamp<int16_t>(d, -32768, 32767));
      break;
    case kTypeUShort:
      As<QBX_UShort>(field).SetValue(Clamp<uint16_t>(d, 0, 65535));
      break;
    case kTypeLong:
      As<QBX_Long>(field).SetValue(
          Clamp<int32_t>(d, -2147483648.0, 2147483647.0));
      break;
    case kTypeULong:
      As<QBX_ULong>(field).SetValue(Clamp<uint32_t>(d, 0, 4294967295.0));
      break;
    case kTypeFloat:
      As<QBX_Float>(field).SetValue(static_cast<float>(d));
      break;
    // Put lets only the codes from kTypeBool to kTypeDouble in, so this branch serves Double.
    default:
      As<QBX_Double>(field).SetValue(d);
      break;
  }
}

SYSTEMTIME SystemTimeOf(DATE date) {
  SYSTEMTIME st = {};
  if (!VariantTimeToSystemTime(date, &st)) throw kQ_BadConversion;
  return st;
}

DATE DateOf(const SYSTEMTIME& st) {
  DATE date = 0;
  // A time alone has no valid date; its VARIANT date is then day 0 plus
  // the time of day.
  SYSTEMTIME t = st;
  // Year 0 is how Get hands over a time alone. 13:30:00 becomes 30 December 1899 13:30, which is
  // the DATE 0.5625.
  if (t.wYear == 0) {
    t.wYear = 1899;
    t.wMonth = 12;
    t.wDay = 30;
  }
  SystemTimeToVariantTime(&t, &date);
  return date;
}

// QueryInterface adds a reference that the caller of this function must release; StreamRef does so
// on every way out, exceptions included.
ISequentialStream* StreamOf(IUnknown* unknown) {
  if (unknown == nullptr) throw kQ_Failure;
  ISequentialStream* stream = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_ISequentialStream,
                                       reinterpret_cast<void**>(&stream));
  if (FAILED(hr)) throw static_cast<int32_t>(hr);
  return stream;
}

struct StreamRef {
  ISequentialStream* p;
  ~StreamRef() { p->Release(); }
};

// The stream sees the value in pieces of kChunk bytes; the BLOB file is
// read and written a block of kBlock bytes at a time, so that a value costs
// a few calls into the kernel rather than one per piece.
void StreamOut(QBX_Field* field, VARIANT* result) {
  QBX_BLOB& blob = As<QBX_BLOB>(field);
  const uint32_t size = blob.GetSize();
  StreamRef stream{StreamOf(result->punkVal)};
  std::vector<BYTE> block(size < kBlock ? size : kBlock);
  // The block holds the value's bytes from blockStart to blockEnd.
  uint32_t blockStart = 0, blockEnd = 0;
  uint32_t position = 0;
  while (position < size) {
    const ULONG n = size - position < kChunk ? size - position : kChunk;
    // Refills when the block can't supply the whole next piece, starting at position even if bytes
    // remain. With full writes, a value of 100000 bytes is read as 0 to 65536, then 65536 to
    // 100000. The subtraction can't wrap, because position never passes blockEnd.
    if (n > blockEnd - position) {
      blockStart = position;
      blockEnd =
          position + (size - position < kBlock ? size - position : kBlock);
      blob.Read(block.data(), blockEnd - blockStart, blockStart);
    }
    ULONG written = 0;
    HRESULT hr =
        stream.p->Write(block.data() + (position - blockStart), n, &written);
    // A value cut short is a failure, never S_OK.
    if (FAILED(hr)) throw static_cast<int32_t>(hr);
    // A write of zero bytes would repeat this loop forever, and a count above n would push
    // position past blockEnd.
    if (written == 0 || written > n)
      throw static_cast<int32_t>(STG_E_MEDIUMFULL);
    // After a partial write the next piece begins at the first byte not taken.
    position += written;
  }
}

void StreamIn(QBX_Field* field, const VARIANT& value) {
  QBX_BLOB& blob = As<QBX_BLOB>(field);
  StreamRef stream{StreamOf(value.punkVal)};
  // Comes after the stream has been obtained, so a VARIANT without a usable stream leaves the old
  // value alone.
  field->SetNull();
  std::vector<BYTE> block(kBlock);
  uint32_t filled = 0;    // bytes read into the block, not yet written
  uint32_t position = 0;  // the value's offset of the block's first byte
  auto writeBlock = [&] {
    if (filled == 0) return;
    blob.Write(block.data(), filled, position);
    position += filled;
    filled = 0;
  };
  for (;;) {
    // Keeps room for a full piece, as Read is always offered kChunk bytes. Only full pieces lead
    // back here, so the block is written when filled reaches 65536.
    if (kBlock - filled < kChunk) writeBlock();
    ULONG read = 0;
    HRESULT hr = stream.p->Read(block.data() + filled, kChunk, &read);
    if (FAILED(hr)) {
      // What came before the failure is kept, as it would be piece by
      // piece.
      writeBlock();
      throw static_cast<int32_t>(hr);
    }
    // The count comes from the client's stream; it is checked before it can move filled beyond the
    // block.
    if (read > kChunk) throw kQ_Failure;
    filled += read;
    // A piece shorter than kChunk ends the value. A value of exactly 2048 bytes therefore takes a
    // third read, which returns 0.
    if (read != kChunk) break;
  }
  writeBlock();
}

// Each case stores the member before vt, so a throw while fetching the value leaves the VARIANT's
// type as it was.
HRESULT Get(QBX_Field* field, VARIANT* result) {
  const int type = field->GetType();
  switch (type) {
    case kTypeBool:
      result->boolVal =
          As<QBX_Boolean>(field).GetValue() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      result->vt = VT_BOOL;
      return S_OK;
    case kTypeByte:
      result->bVal = As<QBX_Byte>(field).GetValue();
      result->vt = VT_UI1;
      return S_OK;
    case kTypeShort:
      result->iVal = As<QBX_Short>(field).GetValue();
      result->vt = VT_I2;
      return S_OK;
    case kTypeUShort:
      result->uiVal = As<QBX_UShort>(field).GetValue();
      result->vt = VT_UI2;
      return S_OK;
    case kTypeLong:
      result->lVal = As<QBX_Long>(field).GetValue();
      result->vt = VT_I4;
      return S_OK;
    case kTypeULong:
      result->ulVal = As<QBX_ULong>(field).GetValue();
      result->vt = VT_UI4;
      return S_OK;
    case kTypeFloat:
      result->fltVal = As<QBX_Float>(field).GetValue();
      result->vt = VT_R4;
      return S_OK;
    case kTypeDouble:
      result->dblVal = As<QBX_Double>(field).GetValue();
      result->vt = VT_R8;
      return S_OK;
    case kTypeString:
    case kTypeVarChar:
      result->bstrVal = BstrOf(As<QBX_String>(field).GetValue());
      result->vt = VT_BSTR;
      return S_OK;
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime: {
      SYSTEMTIME st = {};
      uint32_t year = 0;
      uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
      // Parts the field doesn't have stay 0: a Date gets midnight, and a Time keeps the year 0
      // that DateOf looks for.
      if (type == kTypeDate) As<QBX_Date>(field).GetValue(year, month, day);
      if (type == kTypeTime) As<QBX_Time>(field).GetValue(hour, minute, second);
      if (type == kTypeDateTime) {
        As<QBX_DateTime>(field).GetDate(year, month, day);
        As<QBX_DateTime>(field).GetTime(hour, minute, second);
      }
      st.wYear = static_cast<WORD>(year);
      st.wMonth = month;
      st.wDay = day;
      st.wHour = hour;
      st.wMinute = minute;
      st.wSecond = second;
      result->date = DateOf(st);
      result->vt = VT_DATE;
      return S_OK;
    }
    case kTypeText:
    case kTypePicture:
    case kTypeBLOB:
      // The caller's stream must be there before anything is read; an
      // uninitialised punkVal is never followed.
      if (result->vt != VT_UNKNOWN || result->punkVal == nullptr)
        return kQ_Failure;
      StreamOut(field, result);
      return S_OK;
    default:
      return kQ_BadConversion;
  }
}

HRESULT Put(QBX_Field* field, const VARIANT& value) {
  const int type = field->GetType();
  const VARTYPE vt = value.vt;
  // Relies on the numeric type codes being contiguous from kTypeBool to kTypeDouble.
  if (type >= kTypeBool && type <= kTypeDouble) {
    if (IsNumericVt(vt)) {
      PutNumber(field, value);
    } else if (vt == VT_BSTR) {
      field->SetValueString(AnsiOf(value.bstrVal).c_str());
    } else {
      return kQ_BadConversion;
    }
  } else if (type == kTypeString || type == kTypeVarChar) {
    if (vt != VT_BSTR) return kQ_BadConversion;
    As<QBX_String>(field).SetValue(AnsiOf(value.bstrVal).c_str());
  } else if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) {
    if (vt == VT_BSTR) {
      field->SetValueString(AnsiOf(value.bstrVal).c_str());
    } else if (vt == VT_DATE) {
      // The DATE is split once and each field type takes its part: a Date field drops the time of
      // day, a Time field the day.
      const SYSTEMTIME st = SystemTimeOf(value.date);
      if (type == kTypeDate)
        As<QBX_Date>(field).SetValue(st.wYear, st.wMonth, st.wDay);
      if (type == kTypeTime)
        As<QBX_Time>(field).SetValue(st.wHour, st.wMinute, st.wSecond);
      if (type == kTypeDateTime) {
        As<QBX_DateTime>(field).SetDate(st.wYear, st.wMonth, st.wDay);
        As<QBX_DateTime>(field).SetTime(st.wHour, st.wMinute, st.wSecond);
      }
    } else {
      return kQ_BadConversion;
    }
  } else if (IsStreamType(type)) {
    if (vt != VT_UNKNOWN) return kQ_BadConversion;
    StreamIn(field, value);
  } else {
    return kQ_BadConversion;
  }
  // Reached only when the value was stored; refusals return earlier and failures throw. It also
  // undoes the SetNull in StreamIn, so an empty stream gives an empty value that is not NULL.
  field->SetNullFlag(0);
  return S_OK;
}

}  // namespace

HRESULT FieldValueToVariant(QBX_Field* field, VARIANT* result) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (field == nullptr || result == nullptr) return kQ_Failure;
    // Ends (and runs what waited for it) after the last use of field.
    StreamTransfer transfer;
    return Get(field, result);
  });
}

HRESULT VariantToFieldValue(QBX_Field* field, VARIANT value) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (field == nullptr) return kQ_Failure;
    StreamTransfer transfer;
    // A VARIANT passed by value is used in place and remains the caller's to clear.
    if ((value.vt & VT_BYREF) == 0) return Put(field, value);
    // Script clients pass variables by reference: the value they name.
    VARIANT direct;
    VariantInit(&direct);
    // Follows the reference and makes a copy of its own, for example VT_BYREF | VT_I4 becomes a
    // plain VT_I4.
    HRESULT hr = VariantCopyInd(&direct, &value);
    if (FAILED(hr)) return kQ_BadConversion;
    // Frees the copy even when Put throws. Being declared after transfer, it is destroyed first,
    // so a stream released here still finds the server refusing calls.
    struct Clear {
      VARIANT* v;
      ~Clear() { VariantClear(v); }
    } clear{&direct};
    return Put(field, direct);
  });
}
