/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What changed between the kernels the reference driver is written for,
 * apart from the driver itself: a driver merged into one kernel drops this
 * header and keeps the branch for its own version. Compiled against 5.10
 * and 6.1; the branches for 4.14 to 5.4 are written but not compiled.
 */
#ifndef TOUCHSCREEN_NODES_COMPAT_H
#define TOUCHSCREEN_NODES_COMPAT_H

#include <linux/version.h>

/* 5.17 renamed PDE_DATA. */
#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 17, 0)
#define pde_data(inode) PDE_DATA(inode)
#endif

/* 5.6 gave procfs its own proc_ops; before, a node took file_operations. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 6, 0)
#define TS_HAVE_PROC_OPS
#endif

#endif
