#pragma once
// Everything a driver calls on the kernel: IRQLs and spin locks, dispatcher objects and waits, threads,
// interrupts and DPCs, pool and lookaside lists, DMA adapters, I/O space and register access, the I/O
// manager's records, registry and file access, and the kernel class library.

#include "Platform/Kernel/ClassLibrary.h"
#include "Platform/Kernel/Dispatcher.h"
#include "Platform/Kernel/Dma.h"
#include "Platform/Kernel/ErrorLog.h"
#include "Platform/Kernel/Interrupts.h"
#include "Platform/Kernel/IoManager.h"
#include "Platform/Kernel/IoSpace.h"
#include "Platform/Kernel/Irql.h"
#include "Platform/Kernel/KernelFiles.h"
#include "Platform/Kernel/KernelRegistry.h"
#include "Platform/Kernel/KernelTypes.h"
#include "Platform/Kernel/NtStatus.h"
#include "Platform/Kernel/ObjectAttributes.h"
#include "Platform/Kernel/Pool.h"
#include "Platform/Kernel/Threads.h"
