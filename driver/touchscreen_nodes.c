// SPDX-License-Identifier: GPL-2.0
/*
 * The touch driver's side of the touchscreen HAL: its five proc nodes.
 *
 * A touch controller's driver that ports this keeps the node names, the
 * texts, the writes it takes and the ones it refuses; it replaces the
 * "apply" step of each node (here: keep the text) with the command to its
 * controller. What the HAL relies on:
 *
 *   node              the HAL writes            and reads back
 *   gesture_control   "1\n" or "0\n"            a text starting "enable" or "disable"
 *   game_mode         "%d\n", any int           a leading decimal number, 0 to 2
 *   panel_direction   "%d\n", any int           a leading decimal number, 0 to 3
 *   support_pen       "0,0", "1,0" or "1,1"     a leading decimal number: 1 pen on
 *   edge_grid_zone    the zone text, as given   the zone text (the HAL takes 64 bytes)
 *
 * - Each setting is one write(2) of the whole text; each query one read(2)
 *   from offset 0, which must return the whole current text. Reads go
 *   through seq_file's single_open: the text is taken once, at the first
 *   read of an open file (and again after a seek to 0), so one open sees
 *   one value however small its reads, whatever a writer does meanwhile.
 * - The HAL opens a node read-write to set it and read-only to query it, so
 *   every node must allow both.
 * - A write the node does not take fails with -EINVAL and leaves the value
 *   alone: the HAL reports false to its caller. Out-of-range integers are
 *   refused here, not in the HAL, which passes them on unchecked.
 * - An empty write reaches the handler (procfs does not drop it). On the
 *   zone it means "clear": a driver must take it and leave the zone empty,
 *   since it is how the HAL's callers (the VTS test among them) put back a
 *   fresh boot's empty zone. Every other node refuses it.
 * - A write longer than the longest text (256 bytes) fails with -EINVAL
 *   before anything is copied, one holding a zero byte before anything is
 *   applied; pwrite(2) fails with -ESPIPE (seq_file's files have no
 *   positioned writes).
 *
 * The nodes are created root-owned with mode 0600: nothing but root may use
 * the panel's controls until the init script hands them to the service
 * ("chown system system" and "chmod 0660" on early-boot). A mode that lets
 * others read (0644) would let any process see the panel's state; procfs
 * keeps owner and mode set by chown(2) and chmod(2) for the node's lifetime.
 *
 * Kernels: compiled against 6.1 (x86_64 and arm64) and 5.10 (x86_64).
 * touchscreen_nodes_compat.h holds what differs before them (file_operations
 * where there is no proc_ops, PDE_DATA before pde_data), written for 4.14
 * to 5.4 but not compiled.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/proc_fs.h>
#include <linux/seq_file.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "touchscreen_nodes_compat.h"

/*
 * The longest zone kept; beyond the 64 bytes the HAL reads, so that the
 * truncation is the reader's.
 */
#define ZONE_MAX 256
/* The longest integer write: the HAL's "%d\n" of INT_MIN is 12 bytes. */
#define INT_WRITE_MAX 12

struct ts_node {
	const char *name;
	/* Sets @text from a write of @len bytes, or returns -EINVAL. */
	int (*apply)(struct ts_node *node, const char *data, size_t len);
	int highest; /* the integer nodes' last state */
	const char *initial;
	char text[ZONE_MAX + 1];
	size_t len;
	struct proc_dir_entry *entry;
};

/* One lock for all nodes: writes are rare and short. */
static DEFINE_MUTEX(ts_lock);

/*
 * For the boot rehearsal's failure demonstration only: "NODE:VALUE" makes
 * NODE refuse VALUE (written with or without its newline) as a controller
 * that lacks a state would. A ported driver has no such parameter. It is
 * read at load (a NODE that is not one of the five, or no ':', fails the
 * load) and cannot be changed afterwards.
 */
static char *refuse;
module_param(refuse, charp, 0444);
MODULE_PARM_DESC(refuse, "NODE:VALUE, a write the node refuses (for tests)");

static const struct ts_node *refused_node;
static const char *refused_value;

static void set_text(struct ts_node *node, const char *text, size_t len)
{
	memcpy(node->text, text, len);
	node->text[len] = '\0';
	node->len = len;
}

static int apply_gesture(struct ts_node *node, const char *data, size_t len)
{
	/* The HAL writes a digit, and the node reports a word. */
	if (len == 2 && !memcmp(data, "1\n", 2))
		set_text(node, "enable\n", 7);
	else if (len == 2 && !memcmp(data, "0\n", 2))
		set_text(node, "disable\n", 8);
	else
		return -EINVAL;
	return 0;
}

static int apply_state(struct ts_node *node, const char *data, size_t len)
{
	char text[16];
	int value;

	/*
	 * kstrtoint takes an optional sign and one trailing newline, and
	 * nothing else; ERANGE is folded into EINVAL like any refusal.
	 */
	if (len > INT_WRITE_MAX || kstrtoint(data, 10, &value) ||
	    value < 0 || value > node->highest)
		return -EINVAL;
	set_text(node, text, scnprintf(text, sizeof(text), "%d\n", value));
	return 0;
}

static int apply_pen(struct ts_node *node, const char *data, size_t len)
{
	/* Enabled, then the pen: 1 for C, 0 for B. No newline. */
	if (len != 3 || (memcmp(data, "0,0", 3) && memcmp(data, "1,0", 3) &&
			 memcmp(data, "1,1", 3)))
		return -EINVAL;
	set_text(node, data, len);
	return 0;
}

static int apply_zone(struct ts_node *node, const char *data, size_t len)
{
	/*
	 * Opaque to the driver here; a real one hands it to the controller.
	 * An empty write clears the zone (a driver must take it).
	 */
	if (len > ZONE_MAX)
		return -EINVAL;
	set_text(node, data, len);
	return 0;
}

static struct ts_node ts_nodes[] = {
	{ .name = "gesture_control", .apply = apply_gesture, .initial = "disable\n" },
	{ .name = "game_mode", .apply = apply_state, .highest = 2, .initial = "0\n" },
	{ .name = "panel_direction", .apply = apply_state, .highest = 3, .initial = "0\n" },
	{ .name = "support_pen", .apply = apply_pen, .initial = "0,0" },
	{ .name = "edge_grid_zone", .apply = apply_zone, .initial = "" },
};

static bool refused_here(const struct ts_node *node, const char *data, size_t len)
{
	if (node != refused_node)
		return false;
	if (len > 0 && data[len - 1] == '\n')
		len--;
	return strlen(refused_value) == len && !memcmp(refused_value, data, len);
}

/* Under the lock: a writer's text is never seen half-copied. */
static int ts_node_show(struct seq_file *m, void *v)
{
	struct ts_node *node = m->private;

	mutex_lock(&ts_lock);
	seq_write(m, node->text, node->len);
	mutex_unlock(&ts_lock);
	return 0;
}

static int ts_node_open(struct inode *inode, struct file *file)
{
	return single_open(file, ts_node_show, pde_data(inode));
}

/* The whole write is the new value, whatever the file offset. */
static ssize_t ts_node_write(struct file *file, const char __user *buf, size_t count,
			     loff_t *ppos)
{
	struct ts_node *node = ((struct seq_file *)file->private_data)->private;
	char data[ZONE_MAX + 1];
	int ret;

	if (count > ZONE_MAX)
		return -EINVAL;
	if (copy_from_user(data, buf, count))
		return -EFAULT;
	data[count] = '\0';
	/* No node text holds a zero byte; kstrtoint would stop at one. */
	if (strlen(data) != count || refused_here(node, data, count))
		return -EINVAL;

	mutex_lock(&ts_lock);
	ret = node->apply(node, data, count);
	mutex_unlock(&ts_lock);
	return ret ? ret : count;
}

#ifdef TS_HAVE_PROC_OPS
static const struct proc_ops ts_node_ops = {
	.proc_open = ts_node_open,
	.proc_read = seq_read,
	.proc_write = ts_node_write,
	.proc_lseek = seq_lseek,
	.proc_release = single_release,
};
#else
static const struct file_operations ts_node_ops = {
	.owner = THIS_MODULE,
	.open = ts_node_open,
	.read = seq_read,
	.write = ts_node_write,
	.llseek = seq_lseek,
	.release = single_release,
};
#endif

/* refuse= as NODE and VALUE, or -EINVAL with the reason in the log. */
static int __init ts_parse_refuse(void)
{
	const char *colon;
	size_t name_len;
	int i;

	if (!refuse)
		return 0;
	colon = strchr(refuse, ':');
	if (!colon) {
		pr_err("refuse=%s: not NODE:VALUE\n", refuse);
		return -EINVAL;
	}
	name_len = colon - refuse;
	for (i = 0; i < ARRAY_SIZE(ts_nodes); i++) {
		if (strlen(ts_nodes[i].name) == name_len &&
		    !strncmp(ts_nodes[i].name, refuse, name_len)) {
			refused_node = &ts_nodes[i];
			refused_value = colon + 1;
			return 0;
		}
	}
	pr_err("refuse=%s: \"%.*s\" is not a node\n", refuse, (int)name_len, refuse);
	return -EINVAL;
}

static void ts_remove_nodes(void)
{
	int i;

	/* proc_remove waits for readers and writers inside the handlers. */
	for (i = 0; i < ARRAY_SIZE(ts_nodes); i++) {
		proc_remove(ts_nodes[i].entry);
		ts_nodes[i].entry = NULL;
	}
}

static int __init ts_nodes_init(void)
{
	int i;
	int ret = ts_parse_refuse();

	if (ret)
		return ret;
	for (i = 0; i < ARRAY_SIZE(ts_nodes); i++) {
		struct ts_node *node = &ts_nodes[i];

		set_text(node, node->initial, strlen(node->initial));
		node->entry = proc_create_data(node->name, 0600, NULL, &ts_node_ops, node);
		if (!node->entry) {
			pr_err("cannot create /proc/%s\n", node->name);
			ts_remove_nodes();
			return -ENOMEM;
		}
	}
	return 0;
}

static void __exit ts_nodes_exit(void)
{
	ts_remove_nodes();
}

module_init(ts_nodes_init);
module_exit(ts_nodes_exit);

MODULE_DESCRIPTION("The touchscreen HAL's proc nodes: a reference for touch drivers");
MODULE_LICENSE("GPL");
