// Resource ids of ComQBX.dll.
#pragma once

#define IDS_PROJNAME 100
#define IDR_QFIELD 101
#define IDR_QBASEOBJECT 102
#define IDR_QDATABASE 103
#define IDR_QCORE 104
#define IDR_QCURSOR 105
#define IDR_DATASTREAM 106
