/*
 * Builds a GTK file filter from one FileType, named by its label; a file matching any of its
 * patterns or media types is listed.
 */
#include "platform/file_filter.h"

namespace qarvo::platform {

GtkFileFilter* newFileFilter(const FileType& type) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, type.label.c_str());
  for (const std::string& pattern : type.patterns)
    gtk_file_filter_add_pattern(filter, pattern.c_str());
  for (const std::string& mediaType : type.mediaTypes)
    gtk_file_filter_add_mime_type(filter, mediaType.c_str());
  return filter;
}

}  // namespace qarvo::platform
