#include "qbx/api/QBX_DataBase.h"

#include <exception>
#include <memory>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_Cursor.h"
#include "qbx/api/QBX_Link.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_Types.h"
#include "qbx/foundation/QBX_DescriptionFile.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/tables/F_ID.h"

FBL_Array<QBX_DataBase*>* QBX_OpenDataBases = nullptr;
QBX_DataBase* QBX_CurrentDataBase = nullptr;
QBX_BaseObject* QBX_CurrentBaseObject = nullptr;

void QBX_InitStaticMembers() {
  QBX_Lock lock;
  if (!QBX_OpenDataBases) QBX_OpenDataBases = new FBL_Array<QBX_DataBase*>;
  FBL_InitKernel();
}

void QBX_DestroyStaticMembers() {
  QBX_Lock lock;
  delete QBX_OpenDataBases;
  QBX_OpenDataBases = nullptr;
  FBL_ShutdownKernel();
}

QBX_DataBase::QBX_DataBase() : cursors_(false, 20) {
  QBX_Lock lock;
  kernel_ = new OBL_DataBase;
  QBX_CurrentDataBase = this;
  if (QBX_OpenDataBases) QBX_OpenDataBases->Add(this);
}

QBX_DataBase::~QBX_DataBase() {
  QBX_Lock lock;
  try {
    Close();
  } catch (...) {
    // Whoever destroys an open database has let go of it: nobody is left to
    // report the failed write-back to.
  }
  if (QBX_OpenDataBases) QBX_OpenDataBases->Remove(this);
  DeleteCursors();
  // Each item leaves the array before it is deleted; an object pointer in
  // the link array is a field too, and goes from its base object's fields.
  while (links_.Count()) {
    QBX_Link* link = links_[1];
    links_.RemoveAt(1, true);
    delete link;
  }
  while (objects_.Count()) {
    QBX_BaseObject* object = objects_[1];
    objects_.RemoveAt(1, true);
    delete object;
  }
  delete kernel_;
  kernel_ = nullptr;
  if (QBX_CurrentDataBase == this) QBX_CurrentDataBase = nullptr;
}

void QBX_DataBase::Create(const char* path, uint32_t segmentSize,
                          uint32_t fileCount) {
  QBX_Lock lock;
  // A new kernel database would clear the objects of the open one under
  // the interface objects that point to them.
  if (openCount_ != 0 && openCount_ != 0xFFFF)
    throw xFBL_Exception(kFBL_ErrBadArgument, "database is open");
  ForgetKernelCursors();
  kernel_->Create(path, segmentSize, fileCount);
  kernel_->SetDataTransform(transform_ != 0);
  kernel_->GetName(name_);
  for (uint32_t i = 1; i <= objects_.Count(); ++i)
    RegisterBaseObject(objects_[i]);
  // A target registered after the pointing field's base object had no
  // kernel object when that field's kernel field was made.
  for (uint32_t i = 1; i <= links_.Count(); ++i) {
    QBX_ObjectPtr* p = dynamic_cast<QBX_ObjectPtr*>(links_[i]);
    if (!p || !p->GetTarget() || !p->GetTarget()->GetKernelObject()) continue;
    F_ObjectPTR* k = dynamic_cast<F_ObjectPTR*>(p->GetKernelField());
    if (k && !k->Target())
      k->SetTarget(p->GetTarget()->GetKernelObject(), true);
  }
  kernel_->SaveSchema();
  kernel_->Flush();
  openCount_ = 1;
}

void QBX_DataBase::RegisterBaseObject(QBX_BaseObject* object) {
  QBX_Lock lock;
  const char* name = object->GetName();
  if (kernel_->FindBaseObject(name))
    throw xOBL_BaseObjectError(kOBL_ErrBaseObject, name);
  OBL_BaseObject* k =
      new OBL_BaseObject(kernel_, name, kernel_->NextObjectId(), nullptr, 0);
  object->SetKernelObject(k);
  k->BuildTables();
  object->CreateKernelFields();
  k->Open();
  object->BindRecID();
}

void QBX_DataBase::Open(const char* path) {
  QBX_Lock lock;
  // Opening the kernel database again would clear the kernel objects the
  // interface objects point to: an open database only counts the open.
  if (openCount_ != 0 && openCount_ != 0xFFFF) {
    if (!path || name_.CompareStrings(path) != 0)
      throw xFBL_Exception(kFBL_ErrBadArgument, "database is open");
    ++openCount_;
    return;
  }
  ForgetKernelCursors();
  name_ = path;
  kernel_->Open(path);
  kernel_->SetDataTransform(transform_ != 0);
  for (uint32_t i = 1; i <= objects_.Count(); ++i) {
    QBX_BaseObject* object = objects_[i];
    OBL_BaseObject* k = kernel_->FindBaseObject(object->GetName());
    if (!k)
      throw xOBL_ExpectedBONotFound(kOBL_ErrExpectedBONotFound,
                                    object->GetName());
    object->SetKernelObject(k);
    object->BindRecID();
    const uint16_t stored = k->FieldCount(OBL_Object::kAllFields);
    for (uint16_t f = 1; f <= stored; ++f) {
      QBX_Field* field = object->FieldByIndex(f);
      // A stored field with no declared one at its position is wrapped by
      // BindFields below.
      if (!field) break;
      FBL_BaseField* kf = k->FindField(field->GetName());
      if (!kf)
        throw xOBL_ExpectedFieldNotFound(kOBL_ErrExpectedFieldNotFound,
                                         field->GetName());
      field->Bind(kf);
    }
    // Declared fields past the stored ones are not stored either.
    if (QBX_Field* extra = object->FieldByIndex(stored + 1))
      throw xOBL_ExpectedFieldNotFound(kOBL_ErrExpectedFieldNotFound,
                                       extra->GetName());
  }
  ++openCount_;
  BindStoredBaseObjects();
}

void QBX_DataBase::BindStoredBaseObjects() {
  const uint32_t n = kernel_->BaseObjectCount();
  for (uint32_t i = 1; i <= n; ++i) {
    OBL_BaseObject* k = kernel_->BaseObjectAt(i);
    if (!FindBaseObject(k)) WrapBaseObject(k);
  }
  for (uint32_t i = 1; i <= objects_.Count(); ++i) objects_[i]->BindFields();
}

QBX_BaseObject* QBX_DataBase::WrapBaseObject(OBL_BaseObject* object) {
  QBX_Lock lock;
  QBX_CurrentDataBase = this;
  QBX_BaseObject* wrapper = NewBaseObject(object->Name());
  wrapper->SetKernelObject(object);
  wrapper->BindRecID();
  return wrapper;
}

void QBX_DataBase::Close() {
  QBX_Lock lock;
  --openCount_;
  if (openCount_ != 0) return;
  DeleteCursors();
  // A write-back that failed is the caller's to know: the close finishes
  // all the same, and its failure is raised after.
  std::exception_ptr failure;
  try {
    kernel_->Close();
  } catch (...) {
    failure = std::current_exception();
  }
  // The closed kernel database has deleted its base objects, fields and
  // links: the interface objects let go of them (a later Open binds them
  // again by name).
  for (QBX_BaseObject* object : objects_) object->ForgetKernelObject();
  if (failure) std::rethrow_exception(failure);
}

uint32_t QBX_DataBase::GetBaseObjectCount() {
  QBX_Lock lock;
  return kernel_ ? kernel_->BaseObjectCount() : 0;
}

void QBX_DataBase::Flush() {
  QBX_Lock lock;
  if (kernel_) kernel_->Flush();
}

QBX_BaseObject* QBX_DataBase::CreateBaseObject(const char* name) {
  QBX_Lock lock;
  if (IsReadOnly()) return nullptr;
  // As at Create: a second object under a name the database has would take
  // the first one's wrapper and stay unreachable in the schema.
  if (name && kernel_->FindBaseObject(name))
    throw xOBL_BaseObjectError(kOBL_ErrBaseObject, name);
  QBX_CurrentDataBase = this;
  OBL_BaseObject* k = OBL_BaseObject::Create(kernel_, name, nullptr, 0, false);
  k->Open();
  kernel_->SaveSchema();
  return WrapBaseObject(k);
}

void QBX_DataBase::DeleteBaseObject(QBX_BaseObject* object) {
  QBX_Lock lock;
  if (!object || IsReadOnly()) return;
  for (QBX_Cursor* c : cursors_) c->BaseObjectDropping(object);
  if (OBL_BaseObject* k = object->GetKernelObject()) k->Drop();
  object->SetKernelObject(nullptr);
  kernel_->SaveSchema();
  delete object;
}

QBX_BaseObject* QBX_DataBase::NewBaseObject(const char* name) {
  QBX_Lock lock;
  return new QBX_BaseObject(name);
}

QBX_DataBase* QBX_DataBase::FindOpen(const char* path) {
  QBX_Lock lock;
  if (!QBX_OpenDataBases || !path) return nullptr;
  for (QBX_DataBase* db : *QBX_OpenDataBases)
    if (db->name_.CompareStrings(path) == 0) return db;
  return nullptr;
}

QBX_BaseObject* QBX_DataBase::BaseObjectByName(const char* name) const {
  QBX_Lock lock;
  if (!name) return nullptr;
  for (QBX_BaseObject* o : objects_)
    if (CompareNoCase(o->GetName(), name, 65535) == 0) return o;
  return nullptr;
}

QBX_BaseObject* QBX_DataBase::BaseObjectByNum(uint32_t number) const {
  QBX_Lock lock;
  if (number == 0 || number > objects_.Count()) return nullptr;
  return objects_[number];
}

QBX_BaseObject* QBX_DataBase::FindBaseObject(
    const OBL_BaseObject* object) const {
  QBX_Lock lock;
  if (!object) return nullptr;
  for (QBX_BaseObject* o : objects_)
    if (o->GetKernelObject() == object) return o;
  return nullptr;
}

QBX_Cursor* QBX_DataBase::GetCursor(uint32_t position) const {
  QBX_Lock lock;
  if (position == 0 || position > cursors_.Count()) return nullptr;
  return cursors_[position];
}

QBX_Link* QBX_DataBase::GetLink(uint32_t position) const {
  QBX_Lock lock;
  if (position == 0 || position > links_.Count()) return nullptr;
  return links_[position];
}

bool QBX_DataBase::IsReadOnly() const {
  QBX_Lock lock;
  return kernel_ && kernel_->IsReadOnly();
}

void QBX_DataBase::SetTransformFlag(uint8_t flag) {
  QBX_Lock lock;
  transform_ = flag;
  if (kernel_) kernel_->SetDataTransform(flag != 0);
}

uint16_t QBX_DataBase::GetSchemaVersion() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->GetUserVersion() : 0;
}

void QBX_DataBase::SetSchemaVersion(uint16_t version) {
  QBX_Lock lock;
  if (kernel_) kernel_->SetUserVersion(version);
}

DateFormatSettings* QBX_DataBase::GetDateFormat() const {
  QBX_Lock lock;
  return kernel_ ? &kernel_->DateSettings() : nullptr;
}

uint8_t QBX_DataBase::GetDateOrder() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->DateSettings().order : 0;
}

char QBX_DataBase::GetDateSeparator() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->DateSettings().dateSeparator : '/';
}

char QBX_DataBase::GetTimeSeparator() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->DateSettings().timeSeparator : ':';
}

void QBX_DataBase::SetDateOrder(uint8_t order) {
  QBX_Lock lock;
  if (kernel_) kernel_->DateSettings().order = order;
}

void QBX_DataBase::SetDateSeparator(uint8_t separator) {
  QBX_Lock lock;
  if (kernel_)
    kernel_->DateSettings().dateSeparator = static_cast<char>(separator);
}

void QBX_DataBase::SetTimeSeparator(uint8_t separator) {
  QBX_Lock lock;
  if (kernel_)
    kernel_->DateSettings().timeSeparator = static_cast<char>(separator);
}

QBX_DescriptionFile* QBX_DataBase::OpenDescriptionFile(uint16_t number,
                                                       bool create) {
  QBX_Lock lock;
  if (!kernel_ || !kernel_->DescriptionFile()) return nullptr;
  auto stream = std::make_unique<FBL_FileStream>(
      kernel_->DescriptionFile(), number, FBL_FileIdHighHalf(9, 0));
  if (!stream->Exists()) {
    if (!create) return nullptr;
    stream->Create();
  }
  stream->Open();
  return new QBX_DescriptionFile(stream.release());
}

void QBX_DataBase::AddBaseObject(QBX_BaseObject* object) {
  objects_.Add(object);
}

void QBX_DataBase::RemoveBaseObject(QBX_BaseObject* object) {
  objects_.Remove(object, true);
}

void QBX_DataBase::AddLink(QBX_Link* link) {
  links_.Add(link);
}

void QBX_DataBase::RemoveLink(QBX_Link* link) {
  links_.Remove(link, true);
}

void QBX_DataBase::AddCursor(QBX_Cursor* cursor) {
  cursors_.Add(cursor);
}

void QBX_DataBase::RemoveCursor(QBX_Cursor* cursor) {
  cursors_.Remove(cursor, true);
}

// The kernel database drops its kernel cursors when it creates or opens.
void QBX_DataBase::ForgetKernelCursors() {
  for (QBX_Cursor* c : cursors_) c->ForgetKernelCursor();
}

// A cursor leaves the array in its destructor.
void QBX_DataBase::DeleteCursors() {
  while (cursors_.Count()) {
    QBX_Cursor* c = cursors_[1];
    cursors_.RemoveAt(1, true);
    delete c;
  }
}
