#include "qbx/tables/FBL_LogicalPage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexSegmentTable.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/FBL_Table.h"

FBL_LogicalPage::FBL_LogicalPage(FBL_SecondaryIndex* index, uint16_t headerSize)
    : FBL_PhysicalPage(index, headerSize),
      index_(index),
      keyLength_(uint16_t(index->Field() ? index->Field()->ValueWidth() : 0))
{
}

FBL_LogicalPage::~FBL_LogicalPage() = default;

FBL_BaseField* FBL_LogicalPage::Field() const { return index_->Field(); }

uint32_t FBL_LogicalPage::Size() const { return index_->PageSize(); }

uint32_t FBL_LogicalPage::LogicalPageCount() const
{
    const uint32_t pages = index_->PageCount(), inv = index_->InventoryPages();
    return pages > inv ? pages - inv : 0;
}

uint32_t FBL_LogicalPage::TableRecordCount() const
{
    FBL_Table* t = Field() ? Field()->GetTable() : nullptr;
    return t ? t->RecordCount() : 0;
}

void FBL_LogicalPage::Release()
{
    FBL_PhysicalPage::Release();
    logical_ = 0;
}

bool FBL_LogicalPage::IsCurrent(uint32_t n) { return n == logical_; }

bool FBL_LogicalPage::SelectPage(uint32_t n)
{
    if (n == logical_ && mBuffer != nullptr)
        return false;
    const uint32_t p = index_->Inventory().PhysicalPageOf(n);
    logical_ = n;
    if (p == mPage && mBuffer != nullptr)
        return true;
    mPage = 0;  // force the physical select to load
    FBL_PhysicalPage::SelectPage(p);
    return true;
}

bool FBL_LogicalPage::IsSegmentLast() const { return cursor_ && logical_ == cursor_->last; }

bool FBL_LogicalPage::IsSegmentFirst() const { return cursor_ && logical_ == cursor_->first; }

uint32_t FBL_LogicalPage::NextSegmentStart() const
{
    const SegmentTable& t = index_->Segments();
    if (t.Count() == 0 || !cursor_)
        return LogicalPageCount() + 1;
    const uint32_t next = t.NextStart(cursor_->segment);
    return next ? next : LogicalPageCount() + 1;
}

FBL_BitSet* FBL_LogicalPage::RangeToBitSet(const IndexPosition* low, const IndexPosition* high,
                                           uint32_t size)
{
    std::unique_ptr<FBL_ArraySet> ids(RangeToArraySet(low, high));
    auto* bits = new FBL_BitSet(size);
    for (uint32_t k = 0; k < ids->Count(); ++k)
        bits->SetBit((*ids)[k]);
    return bits;
}

int16_t FBL_LogicalPage::CompareForInsert() { return Compare(); }

bool FBL_LogicalPage::AppendsAfterPage() { return IsSegmentLast() && CompareForInsert() > 0; }

void FBL_LogicalPage::LocateForInsert()
{
    const uint32_t first = cursor_->first, last = cursor_->last;
    if (first < last && logical_ >= first && logical_ <= last && mBuffer != nullptr) {
        const int16_t c = CompareForInsert();
        if (c == 0)
            return;
        if (c < 0) {
            SearchPages(first, std::max(first, logical_ - 1));
            return;
        }
        if (logical_ == last)
            return;
        SearchPages(logical_, last);
        return;
    }
    SearchPages(first, last);
}

void FBL_LogicalPage::Locate() { LocateForInsert(); }

void FBL_LogicalPage::LocateForDelete() { LocateForInsert(); }

bool FBL_LogicalPage::ShouldMerge()
{
    return !IsSegmentFirst() && FreeBytes() > 0.8 * Size();
}

bool FBL_LogicalPage::FindInPage() { return false; }

void FBL_LogicalPage::InsertPage(uint32_t L)
{
    NewPage();
    const uint32_t physical = mPage;
    index_->Segments().SetStartAndShift(cursor_->segment, L, true);
    index_->Inventory().InsertEntry(L, physical);
    // The inventory may have moved a data page to make room for itself; the
    // new page stays where NewPage put it unless it was that page.
    const uint32_t now = index_->Inventory().PhysicalPageOf(L);
    logical_ = L;
    if (now != mPage) {
        mPage = 0;
        FBL_PhysicalPage::SelectPage(now);
    }
    if (!cursor_->newSegment)
        ++cursor_->last;
}

void FBL_LogicalPage::DeletePage(uint32_t n)
{
    FBL_InventarPage& inv = index_->Inventory();
    const uint32_t p = inv.PhysicalPageOf(n);
    const uint32_t lastPhysical = index_->PageCount();
    Release();
    if (p != lastPhysical) {
        index_->CopyPhysicalPage(lastPhysical, p);
        const uint32_t user = inv.FindPhysicalPage(lastPhysical);
        if (user != 0)
            inv.SetPhysicalPage(user, p);
    }
    DropLastPage();
    inv.RemoveEntry(n);
    index_->Segments().SetStartAndShift(cursor_->segment,
                                        cursor_->first == cursor_->last ? 0 : n, false);
    if (cursor_->last > cursor_->first)
        --cursor_->last;
    else
        cursor_->first = cursor_->last = 0;
    Release();
}

void FBL_LogicalPage::Split()
{
    if (AppendsAfterPage()) {
        AppendPage();
        return;
    }
    const uint32_t ps = Size();
    std::vector<uint8_t> image(mBuffer, mBuffer + ps);
    const uint32_t old = logical_;
    InsertPage(old + 1);
    const uint16_t r = SplitInto(image.data());
    FBL_PhysicalPage::MarkDirty();
    SelectAndNotify(old);
    std::memcpy(mBuffer, image.data(), ps);
    AttachBuffer(mBuffer);
    FBL_PhysicalPage::MarkDirty();
    if (r == 2)
        SelectAndNotify(old + 1);
}

void FBL_LogicalPage::MergeWithPrevious()
{
    if (logical_ == 0 || mBuffer == nullptr)
        return;
    const uint32_t ps = Size();
    if (ps - FreeBytes() == mPageHeaderSize) {
        DeletePage(logical_);
        return;
    }
    if (!ShouldMerge() || logical_ < 2)
        return;
    const uint32_t current = logical_;
    SelectAndNotify(current - 1);
    const bool roomy = FreeBytes() >= 0.4 * ps;
    SelectAndNotify(current);
    if (!roomy)
        return;
    std::vector<uint8_t> image(mBuffer, mBuffer + ps);
    MergeFrom(image.data(), current - 1);
    DeletePage(current);
}

// ---------------------------------------------------------------------------
// Key byte order and character set of foreign databases

void FBL_SwapKeyByType(uint8_t type, uint8_t* key)
{
    int width = 0;
    switch (type) {
    case kTypeShort:
    case kTypeUShort:
        width = 2;
        break;
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
    case kTypeDate:
    case kTypeTime:
    case kTypeObjectPtr:
        width = 4;
        break;
    case kTypeDouble:
    case kTypeDateTime:
    case kTypeLLong:
    case kTypeULLong:
        width = 8;
        break;
    case kTypeString:
    case kTypeText:
    case kTypeVarChar:
        return;  // characters only; see the string page
    default:
        return;
    }
    std::reverse(key, key + width);
}

namespace {

// Windows-1252 code of each Mac OS Roman character 0x80-0xFF. Characters
// that Windows-1252 lacks map onto the Windows-1252 codes the Mac table
// leaves unused, so that the mapping is one-to-one and converts back.
const uint8_t kMacToWin[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x8D, 0xC6, 0xD8,
    0x90, 0xB1, 0x9D, 0x8F, 0xA5, 0xB5, 0xF0, 0xDD, 0xDE, 0xFE, 0x8A, 0xAA, 0xBA, 0xFD, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xAF, 0x83, 0xBC, 0xD0, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xD7, 0xFF, 0x9F, 0x9E, 0xA4, 0x8B, 0x9B, 0x80, 0x81,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x9A, 0xD2, 0xDA, 0xDB, 0xD9, 0xA6, 0x88, 0x98, 0x96, 0xB8, 0xB9, 0xBD, 0xBE, 0xB3, 0xB2, 0x8E,
};

struct WinToMac
{
    uint8_t map[128];
    WinToMac()
    {
        for (int k = 0; k < 128; ++k)
            map[k] = uint8_t(0x80 + k);
        for (int k = 127; k >= 0; --k)
            map[kMacToWin[k] - 0x80] = uint8_t(0x80 + k);
    }
};

}  // namespace

void FBL_KeyCharsFromMac(uint8_t* chars, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k)
        if (chars[k] >= 0x80)
            chars[k] = kMacToWin[chars[k] - 0x80];
}

void FBL_KeyCharsToMac(uint8_t* chars, uint32_t n)
{
    static const WinToMac table;
    for (uint32_t k = 0; k < n; ++k)
        if (chars[k] >= 0x80)
            chars[k] = table.map[chars[k] - 0x80];
}
