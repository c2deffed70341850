// Translation of user-visible texts through the library's gettext domain.
#pragma once

#include <libintl.h>

#define TINTORA_TEXT_DOMAIN "Tintora"

// Marks a text for xgettext and translates it at run time.
#define _(text) dgettext(TINTORA_TEXT_DOMAIN, text)
// Marks a text for xgettext only; translate it later with _().
#define N_(text) text
