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
 *   from offset 0, which must return the whole current text.
 * - The HAL opens a node read-write to set it and read-only to query it, so
 *   every node must allow both.
 * - A write the node does not take fails with -EINVAL and leaves the value
 *   alone: the HAL reports false to its caller. Out-of-range integers are
 *   refused here, not in the HAL, which passes them on unchecked.
 * - An empty write reaches the handler (procfs does not drop it): it clears
 *   the zone and is refused elsewhere.
 *
 * The nodes are created root-owned with mode 0600: nothing but root may use
 * the panel's controls until the init script hands them to the service
 * ("chown system system" and "chmod 0660" on early-boot). A mode that lets
 * others read (0644) would let any process see the panel's state; procfs
 * keeps owner and mode set by chown(2) and chmod(2) for the node's lifetime.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/proc_fs.h>
#include <linux/string.h>
#include <linux/uaccess.h>

/* The longest zone kept; beyond the 64 bytes the HAL reads, so that the
 * truncation is the reader's. */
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
 * that lacks a state would. A ported driver has no such parameter.
 */
static char *refuse;
module_param(refuse, charp, 0444);
MODULE_PARM_DESC(refuse, "NODE:VALUE, a write the node refuses (for tests)");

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

	/* kstrtoint takes an optional sign and one trailing newline, and
	 * nothing else; ERANGE is folded into EINVAL like any refusal. */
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
	/* Opaque to the driver here; a real one hands it to the controller. */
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
	size_t name_len = strlen(node->name);

	if (!refuse || strncmp(refuse, node->name, name_len) || refuse[name_len] != ':')
		return false;
	if (len > 0 && data[len - 1] == '\n')
		len--;
	return strlen(refuse + name_len + 1) == len &&
	       !memcmp(refuse + name_len + 1, data, len);
}

static ssize_t ts_node_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
	struct ts_node *node = pde_data(file_inode(file));
	char text[ZONE_MAX + 1];
	size_t len;

	/* A copy, so that no lock is held while user memory is touched. */
	mutex_lock(&ts_lock);
	len = node->len;
	memcpy(text, node->text, len);
	mutex_unlock(&ts_lock);
	return simple_read_from_buffer(buf, count, ppos, text, len);
}

/* The whole write is the new value, whatever the file offset. */
static ssize_t ts_node_write(struct file *file, const char __user *buf, size_t count,
			     loff_t *ppos)
{
	struct ts_node *node = pde_data(file_inode(file));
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

static const struct proc_ops ts_node_ops = {
	.proc_read = ts_node_read,
	.proc_write = ts_node_write,
	.proc_lseek = default_llseek,
};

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

	for (i = 0; i < ARRAY_SIZE(ts_nodes); i++) {
		struct ts_node *node = &ts_nodes[i];

		set_text(node, node->initial, strlen(node->initial));
		node->entry = proc_create_data(node->name, 0600, NULL, &ts_node_ops, node);
		if (!node->entry) {
			pr_err("touchscreen_nodes: cannot create /proc/%s\n", node->name);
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
