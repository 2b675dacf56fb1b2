// Shortcut worms on removable drives. Such a worm hides the drive's folders and files and puts
// a shell link in place of each, under the original's name: the link starts an interpreter
// (or a program of the worm's on the drive) that runs the worm's payload and then opens the
// hidden original, so that the user notices nothing. A lure found here is removed with the
// payloads it names on its own drive, and the originals it stands for are shown again.
#pragma once

#include <string>
#include <string_view>

#include "removal/scan_context.h"

namespace nox {

// Whether `name` is a shell link's, by its extension.
bool NamesShortcut(std::wstring_view name);

// Reads the file at `path` (a plain drive path, as listed) as a shell link. A lure is a link
// that starts an interpreter with arguments, or whose target is a program (a PE image) or a
// script on the same drive. For a lure: every file on the drive that it names (its target, or
// a word of its arguments resolved against the link's folder, its working folder on the drive
// and the drive's root, never above the root) that is a program or a script is removed as its
// payload (kKindShortcutPayload, naming the lure); what else it names, and the item named like
// the link without its extension, is shown if hidden; then the link goes (kKindShortcutLure).
// True for a lure, whatever became of the removals; false for anything else (not a link, a
// link to a document, a folder or an installed program), which is left as it is.
bool CheckShortcut(ScanContext& context, const std::wstring& path);

}  // namespace nox
