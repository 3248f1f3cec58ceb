#pragma once
// The web address the page view is given for an address of the program.
#include <string>

namespace brevola {

// Addresses with a scheme ("http:", "file:", "app:"; see HasUriScheme: at
// least two characters, so "C:" is none) stay as written. Other addresses are paths ('\' read as
// '/'): the part before the first '#' names the file, the text from the
// '#' on is kept as written. An absolute path, or a relative one naming an
// existing file or directory (taken from the current directory), becomes a
// file: URI of the normalised absolute path ("." and ".." resolved
// without following links) with every byte outside the path characters
// percent-encoded; any other relative name is taken as a web host name
// ("http://" before the whole address). The empty address stays empty.
std::string AddressToUri(const std::string& address);

// The file: URI of an absolute path, percent-encoded as above; empty for a
// relative path.
std::string PathToFileUri(const std::string& absolutePath);

// path made absolute against base (an absolute directory) and normalised:
// "." and empty steps dropped, ".." removes the step before it (never past
// the root).
std::string NormalizePath(const std::string& path, const std::string& base);

}  // namespace brevola
