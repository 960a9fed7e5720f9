// The library frame of ComQBX.dll: the object map of its six creatable
// classes (in the order registration visits them), the entry point and
// the four COM exports.
#include <windows.h>
#include <ole2.h>

#include "ComQBX/CDataStream.h"
#include "ComQBX/CQBaseObject.h"
#include "ComQBX/CQCore.h"
#include "ComQBX/CQCursor.h"
#include "ComQBX/CQDataBase.h"
#include "ComQBX/CQField.h"

namespace {

// Gives each class's static CreateInstance the one plain function signature that a map entry can
// point to.
template <class T>
HRESULT Create(REFIID riid, void** ppv) {
  return T::CreateInstance(riid, ppv);
}

// Init receives no count, so the closing row of nulls is what ends the map; a new class goes
// before it.
CObjectMapEntry gObjectMap[] = {
    {&CLSID_QField, &CQField::UpdateRegistry, &Create<CQField>, nullptr},
    {&CLSID_QBaseObject, &CQBaseObject::UpdateRegistry, &Create<CQBaseObject>,
     nullptr},
    {&CLSID_QDataBase, &CQDataBase::UpdateRegistry, &Create<CQDataBase>,
     nullptr},
    {&CLSID_QCore, &CQCore::UpdateRegistry, &Create<CQCore>, nullptr},
    {&CLSID_QCursor, &CQCursor::UpdateRegistry, &Create<CQCursor>, nullptr},
    {&CLSID_DataStream, &CDataStream::UpdateRegistry, &Create<CDataStream>,
     nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    AtlModule().Init(gObjectMap, instance, &LIBID_COMQBXLib);
    // DllMain does nothing on thread attach or detach, so those notifications are switched off.
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    AtlModule().Term();
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() {
  // The count covers living objects and LockServer locks; S_FALSE keeps COM from unloading code
  // that is still in use.
  return AtlModule().GetLockCount() == 0 ? S_OK : S_FALSE;
}

// For a class id that is not in the map the answer is CLASS_E_CLASSNOTAVAILABLE, with *ppv set to
// null.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return AtlModule().GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() {
  return AtlModule().RegisterServer();
}

STDAPI DllUnregisterServer() {
  return AtlModule().UnregisterServer();
}
