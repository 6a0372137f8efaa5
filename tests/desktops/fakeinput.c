/* Input for the desktop tests on KWin, through its fake-input Wayland protocol: a click at a point of
 * the screen, or a line typed on the keyboard.
 *
 *   fakeinput click X Y
 *   fakeinput type TEXT      (lower-case letters, digits and spaces; then Return)
 *
 * Built by the KDE test against the protocol description plasma-wayland-protocols installs. */
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

/* Sends synthetic pointer and keyboard events to a Wayland compositor from the command line. The
   registry callback fills fake_input during the first roundtrip in main, and each later request
   goes through this one pointer, so nothing may be sent before it is set and authenticated. A
   roundtrip follows each event, so the compositor has received a press before its release is sent.
   The exit status is 1 when the display or the protocol is lacking and 2 for bad arguments. */
static struct org_kde_kwin_fake_input *fake_input;

static void global_added(void *data, struct wl_registry *registry, uint32_t name,
                         const char *interface, uint32_t version)
{
    (void)data;
    /* Binding a higher version than the compositor advertises is a protocol error, so an older one
       leaves fake_input null, which main reports. */
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = { global_added, global_removed };

static int key_of(char c)
{
    /* Key codes follow the rows of the keyboard, not the alphabet, so they need a table: 'c' gives
       index 2, KEY_C. */
    static const int letters[26] = { KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                     KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                     KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z };
    static const int digits[10] = { KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                    KEY_5, KEY_6, KEY_7, KEY_8, KEY_9 };
    if (c >= 'a' && c <= 'z')
        return letters[c - 'a'];
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    if (c == ' ')
        return KEY_SPACE;
    return -1;
}

static void press(struct wl_display *display, int key)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, 1);
    wl_display_roundtrip(display);
    usleep(10000);
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, 0);
    wl_display_roundtrip(display);
    usleep(10000);
}

int main(int argc, char **argv)
{
    /* An empty TEXT passes and sends Return alone; an unknown command with an argument is refused
       only after connecting. */
    if (argc < 3 || (strcmp(argv[1], "click") == 0 && argc < 4)) {
        fprintf(stderr, "usage: fakeinput click X Y | fakeinput type TEXT\n");
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fakeinput: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The globals arrive as events, and this roundtrip dispatches them; before it fake_input is
       still null. */
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fakeinput: the compositor offers no org_kde_kwin_fake_input 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Tavrel desktop test", "test input");
    wl_display_roundtrip(display);

    if (strcmp(argv[1], "click") == 0) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(atoi(argv[2])),
                                                        wl_fixed_from_int(atoi(argv[3])));
        wl_display_roundtrip(display);
        usleep(50000);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, 1);
        wl_display_roundtrip(display);
        usleep(20000);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, 0);
        wl_display_roundtrip(display);
    } else if (strcmp(argv[1], "type") == 0) {
        for (const char *c = argv[2]; *c; ++c) {
            const int key = key_of(*c);
            /* Characters before the refused one are already typed: "ab!" leaves "ab" without
               Return. */
            if (key < 0) {
                fprintf(stderr, "fakeinput: cannot type '%c'\n", *c);
                return 2;
            }
            press(display, key);
        }
        press(display, KEY_ENTER);
    } else {
        fprintf(stderr, "fakeinput: unknown command %s\n", argv[1]);
        return 2;
    }
    wl_display_disconnect(display);
    return 0;
}
