// The core and database objects early-bound, as a C++ client calls them:
// databases created, opened and closed, base objects handed out once per
// object, and wrappers that outlive their kernel objects failing cleanly.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

// Adds a database path of its own for each test to the core in core_. The database is left to the
// test to make, since one of them needs its creation to fail.
class CoreTest : public CoreFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CoreFixture::SetUp());
    path_ = TempName(L"cqd", L".qdb");
  }

  // Returns null after a failed creation: ASSERT cannot be used in a function that returns a
  // value, so EXPECT records the failure and each caller checks the pointer. The caller owes
  // CloseDataBase and then Release.
  IQDataBase* Create() {
    IQDataBase* db = nullptr;
    EXPECT_EQ(core_->CreateDataBase(Bstr(path_).b, 4096, 1, &db), S_OK);
    return db;
  }

  std::wstring path_;
};

TEST_F(CoreTest, DatabaseHandsOutOneWrapperPerBaseObject) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  BSTR name = nullptr;
  ASSERT_EQ(db->get_Name(&name), S_OK);
  SysFreeString(name);

  IQBaseObject* orders = nullptr;
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"Orders").b, &orders), S_OK);
  ASSERT_NE(orders, nullptr);
  LONG count = 0;
  EXPECT_EQ(db->get_BaseObjectCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(NameOf(orders), L"Orders");

  IQBaseObject* same = nullptr;
  // Names match without regard to case. Each lookup adds a reference of its own to the one
  // wrapper, so it is released before the pointer is reused; otherwise the exact counts at the end
  // would be off.
  EXPECT_EQ(db->BaseObjectByName(Bstr(L"ORDERS").b, &same), S_OK);
  EXPECT_EQ(same, orders);
  same->Release();
  EXPECT_EQ(db->OpenBaseObject(Bstr(L"orders").b, &same), S_OK);
  EXPECT_EQ(same, orders);
  same->Release();
  EXPECT_EQ(db->BaseObjectByNum(1, &same), S_OK);
  EXPECT_EQ(same, orders);
  same->Release();
  // One object exists, so 1 is the only valid number. The others succeed with null, and the preset
  // 1 in the pointer shows that the call itself wrote that null.
  for (int index : {0, -1, 2}) {
    same = reinterpret_cast<IQBaseObject*>(1);
    EXPECT_EQ(db->BaseObjectByNum(index, &same), S_OK) << index;
    EXPECT_EQ(same, nullptr) << index;
  }

  // Closing unlists it: the caller's wrapper lives on, a new request
  // gives a new wrapper, and a second close changes nothing.
  EXPECT_EQ(db->CloseBaseObject(orders), S_OK);
  EXPECT_EQ(db->CloseBaseObject(orders), S_OK);
  EXPECT_EQ(NameOf(orders), L"Orders");
  EXPECT_EQ(db->OpenBaseObject(Bstr(L"Orders").b, &same), S_OK);
  // orders is still held here, so its address cannot have been reused and the comparison really
  // tells two wrappers apart.
  EXPECT_NE(same, orders);
  // The list's reference and ours: one Release leaves one.
  EXPECT_EQ(same->Release(), 1u);
  // The first close gave back the list's reference, leaving ours as the last. Had the second close
  // released again, the wrapper would have been gone before this.
  EXPECT_EQ(orders->Release(), 0u);

  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

TEST_F(CoreTest, UnknownNamesAndMissingArgumentsFail) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  IQBaseObject* bo = reinterpret_cast<IQBaseObject*>(1);
  // The two lookups differ on an unknown name: OpenBaseObject fails, while BaseObjectByName
  // succeeds with null, so its callers must test the pointer and not the result.
  EXPECT_EQ(db->OpenBaseObject(Bstr(L"Nothing").b, &bo), kFailure);
  EXPECT_EQ(bo, nullptr);
  EXPECT_EQ(db->BaseObjectByName(Bstr(L"Nothing").b, &bo), S_OK);
  EXPECT_EQ(bo, nullptr);
  EXPECT_EQ(db->OpenBaseObject(nullptr, &bo), kFailure);
  EXPECT_EQ(db->CreateBaseObject(nullptr, &bo), kFailure);
  EXPECT_EQ(db->DeleteBaseObject(nullptr), kFailure);
  IQDataBase* none = reinterpret_cast<IQDataBase*>(1);
  EXPECT_EQ(core_->CreateDataBase(nullptr, 4096, 1, &none), kFailure);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

TEST_F(CoreTest, SchemaVersionKeepsSixteenBits) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->put_SchemaVersion(70000), S_OK);
  int version = 0;
  EXPECT_EQ(db->get_SchemaVersion(&version), S_OK);
  // 70000 - 65536 = 4464: the low 16 bits are kept and the setter reports no overflow.
  EXPECT_EQ(version, 4464);
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

TEST_F(CoreTest, WrappersFailAfterTheirDatabaseIsClosed) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  IQBaseObject* listed = nullptr;
  IQBaseObject* unlisted = nullptr;
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"A").b, &listed), S_OK);
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"B").b, &unlisted), S_OK);
  // This wrapper leaves the database's list before the close, so the close cannot find it there;
  // it has to fail later all the same, like the one still listed.
  ASSERT_EQ(db->CloseBaseObject(unlisted), S_OK);

  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  BSTR name = nullptr;
  LONG count = 0;
  EXPECT_EQ(db->get_Name(&name), kFailure);
  EXPECT_EQ(db->get_BaseObjectCount(&count), kFailure);
  EXPECT_EQ(NameOf(listed), L"<failed>");
  EXPECT_EQ(NameOf(unlisted), L"<failed>");
  // Closing again is harmless.
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  listed->Release();
  unlisted->Release();
  db->Release();
}

TEST_F(CoreTest, AnotherCoreClosesTheWrapperButDeletesNothing) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  IQBaseObject* bo = nullptr;
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"T").b, &bo), S_OK);
  IQCore* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&other)),
            S_OK);
  // CloseListed runs Close on whatever wrapper it is given but deletes only a database its own
  // list owns, and this one is listed by core_.
  EXPECT_EQ(other->CloseDataBase(db), S_OK);
  other->Release();
  // The database is closed but still there; its base objects are not
  // reachable any more.
  BSTR name = nullptr;
  EXPECT_EQ(db->get_Name(&name), S_OK);
  SysFreeString(name);
  EXPECT_EQ(NameOf(bo), L"<failed>");
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  EXPECT_EQ(db->get_Name(&name), kFailure);
  bo->Release();
  db->Release();
}

TEST_F(CoreTest, DeletedBaseObjectsWrapperFails) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  IQBaseObject* bo = nullptr;
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"Gone").b, &bo), S_OK);
  EXPECT_EQ(db->DeleteBaseObject(bo), S_OK);
  EXPECT_EQ(NameOf(bo), L"<failed>");
  LONG count = -1;
  EXPECT_EQ(db->get_BaseObjectCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // No longer listed: nothing to drop.
  EXPECT_EQ(db->DeleteBaseObject(bo), kFailure);
  EXPECT_EQ(bo->Release(), 0u);
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

TEST_F(CoreTest, OpeningTwiceGivesTheSameWrapperAndShutDownClosesIt) {
  IQDataBase* db = Create();
  ASSERT_NE(db, nullptr);
  IQBaseObject* bo = nullptr;
  ASSERT_EQ(db->CreateBaseObject(Bstr(L"Kept").b, &bo), S_OK);
  // The database must be closed before it is reopened, or OpenDataBase would hand back the wrapper
  // already listed and the count below would not come from the disk.
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
  bo->Release();

  IQDataBase* first = nullptr;
  IQDataBase* second = nullptr;
  ASSERT_EQ(core_->OpenDataBase(Bstr(path_).b, &first), S_OK);
  ASSERT_EQ(core_->OpenDataBase(Bstr(path_).b, &second), S_OK);
  EXPECT_EQ(first, second);
  second->Release();
  LONG count = 0;
  EXPECT_EQ(first->get_BaseObjectCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(first->OpenBaseObject(Bstr(L"Kept").b, &bo), S_OK);

  // Shutting down with the database open closes it first: its wrappers
  // fail afterwards, and what it held is on disk for the next open.
  EXPECT_EQ(core_->ShutDown(), S_OK);
  EXPECT_EQ(first->get_BaseObjectCount(&count), kFailure);
  EXPECT_EQ(NameOf(bo), L"<failed>");
  bo->Release();
  first->Release();

  // ShutDown took down the page cache and the kernel, so Init has to bring them up again before a
  // database can be opened.
  ASSERT_EQ(core_->Init(8, 0), S_OK);
  ASSERT_EQ(core_->OpenDataBase(Bstr(path_).b, &first), S_OK);
  EXPECT_EQ(first->get_BaseObjectCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(core_->CloseDataBase(first), S_OK);
  first->Release();
}

TEST_F(CoreTest, FailedWrapperCreationLeavesNoDatabaseOpen) {
  ASSERT_EQ(RegSvr32(false), 0u);
  IQDataBase* db = reinterpret_cast<IQDataBase*>(1);
  // The kernel database is created before its wrapper, so the failure comes when there is already
  // something to undo. EXPECT and not ASSERT, since returning here would leave the server
  // unregistered for the tests that follow.
  EXPECT_EQ(core_->CreateDataBase(Bstr(path_).b, 4096, 1, &db), kFailure);
  EXPECT_EQ(db, nullptr);
  ASSERT_EQ(RegSvr32(true), 0u);
  // The half-made database was deleted, so this opens a new one.
  ASSERT_EQ(core_->OpenDataBase(Bstr(path_).b, &db), S_OK);
  LONG count = -1;
  EXPECT_EQ(db->get_BaseObjectCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(core_->CloseDataBase(db), S_OK);
  db->Release();
}

TEST_F(CoreTest, OpeningAMissingDatabaseReturnsTheKernelsCode) {
  IQDataBase* db = reinterpret_cast<IQDataBase*>(1);
  // An HRESULT with the failure bit set is negative, so it is compared as unsigned against the
  // constant.
  HRESULT hr = core_->OpenDataBase(Bstr(path_ + L".none").b, &db);
  // The file layer's code is the system's: 2, file not found.
  EXPECT_EQ(static_cast<uint32_t>(hr), 0x80140002u) << std::hex << hr;
  EXPECT_EQ(db, nullptr);
}

}  // namespace
