/* Sets and reads the properties the X tests work with, on an X server of their own:
 *   x_property edid OUTPUT FILE     gives output OUTPUT the EDID property of FILE's bytes
 *   x_property get OUTPUT|root NAME writes the property's bytes to standard output
 *   x_property set OUTPUT NAME TYPE FORMAT FILE
 *                                   gives output OUTPUT the property NAME of type TYPE in
 *                                   FORMAT-bit units (8, 16 or 32) of FILE's bytes
 * The screen is the one DISPLAY names.
 * Exit 0 when done, 3 when the property is not there, 1 on any other failure. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return a;
}

static xcb_randr_output_t find_output(xcb_connection_t *c, xcb_window_t root, const char *name) {
  xcb_randr_get_screen_resources_current_reply_t *res =
      xcb_randr_get_screen_resources_current_reply(
          c, xcb_randr_get_screen_resources_current(c, root), NULL);
  xcb_randr_output_t found = 0;
  if (!res) return 0;
  xcb_randr_output_t *ids = xcb_randr_get_screen_resources_current_outputs(res);
  int n = xcb_randr_get_screen_resources_current_outputs_length(res);
  for (int i = 0; i < n && !found; ++i) {
    xcb_randr_get_output_info_reply_t *info =
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, ids[i], 0), NULL);
    if (info && (size_t)xcb_randr_get_output_info_name_length(info) == strlen(name) &&
        memcmp(xcb_randr_get_output_info_name(info), name, strlen(name)) == 0)
      found = ids[i];
    free(info);
  }
  free(res);
  return found;
}

static int set_property(xcb_connection_t *c, xcb_randr_output_t output, const char *name,
                        xcb_atom_t type, int format, const char *path) {
  static unsigned char bytes[1 << 20];
  FILE *f = fopen(path, "rb");
  if (!f) return 1;
  size_t size = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  if (format != 8 && format != 16 && format != 32) return 1;
  xcb_generic_error_t *e = xcb_request_check(
      c, xcb_randr_change_output_property_checked(c, output, atom(c, name), type, (uint8_t)format,
                                                  XCB_PROP_MODE_REPLACE,
                                                  (uint32_t)(size / (size_t)(format / 8)), bytes));
  int failed = e != NULL;
  free(e);
  return failed;
}

static int print_bytes(const void *data, size_t size) {
  return fwrite(data, 1, size, stdout) == size ? 0 : 1;
}

static int get(xcb_connection_t *c, xcb_window_t root, const char *target, const char *name) {
  xcb_atom_t property = atom(c, name);
  if (strcmp(target, "root") == 0) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_ANY, 0, UINT32_MAX / 4), NULL);
    int result = !r                         ? 1
                 : r->type == XCB_ATOM_NONE ? 3
                                            : print_bytes(xcb_get_property_value(r),
                                                          (size_t)xcb_get_property_value_length(r));
    free(r);
    return result;
  }
  xcb_randr_output_t output = find_output(c, root, target);
  if (!output) return 1;
  xcb_randr_get_output_property_reply_t *r = xcb_randr_get_output_property_reply(
      c, xcb_randr_get_output_property(c, output, property, XCB_ATOM_ANY, 0, UINT32_MAX / 4, 0, 0),
      NULL);
  int result = !r ? 1
               : r->type == XCB_ATOM_NONE
                   ? 3
                   : print_bytes(xcb_randr_get_output_property_data(r),
                                 (size_t)xcb_randr_get_output_property_data_length(r));
  free(r);
  return result;
}

int main(int argc, char **argv) {
  const int set = argc == 7 && strcmp(argv[1], "set") == 0;
  if (argc != 4 && !set) {
    fprintf(stderr,
            "usage: x_property edid OUTPUT FILE | get OUTPUT|root NAME"
            " | set OUTPUT NAME TYPE FORMAT FILE\n");
    return 1;
  }
  int screen = 0;
  xcb_connection_t *c = xcb_connect(NULL, &screen);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return 1;
  xcb_window_t root = screens.data->root;
  int result = 1;
  if (strcmp(argv[1], "edid") == 0) {
    xcb_randr_output_t output = find_output(c, root, argv[2]);
    result = output ? set_property(c, output, "EDID", XCB_ATOM_INTEGER, 8, argv[3]) : 1;
  } else if (set) {
    xcb_randr_output_t output = find_output(c, root, argv[2]);
    result =
        output ? set_property(c, output, argv[3], atom(c, argv[4]), atoi(argv[5]), argv[6]) : 1;
  } else if (strcmp(argv[1], "get") == 0) {
    result = get(c, root, argv[2], argv[3]);
  }
  xcb_disconnect(c);
  return result;
}
