// vekdraw: renders SVG files to PNG with libvek.
//
//   vekdraw INPUT.svg -o OUTPUT.png [--width W] [--height H] [--zoom Z]
//           [--background COLOR] [--quiet]
//
// The command line only: reading files, parsing them into a document tree
// (parse_svg), sizing, drawing (render_document) and writing PNG files.
// Exit status: 0 every input drawn; 1 a file could not be read or written;
// 2 bad arguments, or an input that is not SVG/XML or cannot be drawn at
// the size asked.  With several inputs the highest status wins.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvas.h"
#include "color.h"
#include "document.h"
#include "png_io.h"
#include "render.h"

namespace {

using namespace vekdraw;

// The order of the values matters: main keeps the largest one over all inputs. They must also stay
// non-negative, since parse_arguments returns -1 to mean that no exit is due.
constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

// Largest --width, --height and --zoom product accepted before sizing; the
// canvas caps then apply to the result.
constexpr double kMaxRequest = 1e6;

const char kUsage[] = "usage: vekdraw INPUT.svg... -o OUTPUT [--width W] [--height H] [--zoom Z]\n"
                      "               [--background COLOR] [--quiet]\n";

const char kHelp[] = "Renders SVG files to PNG with libvek.\n"
                     "\n"
                     "  -o, --output PATH   the PNG to write (\"-\" for standard output); with several\n"
                     "                      inputs, a folder (ending with /, made if missing) that\n"
                     "                      gets NAME.png for each NAME.svg\n"
                     "  --width W           output width in pixels (alone: the height follows)\n"
                     "  --height H          output height in pixels (alone: the width follows)\n"
                     "  --zoom Z            multiplies the size (default 1)\n"
                     "  --background COLOR  draw on an opaque colour (#rrggbb, #rgb, a name)\n"
                     "                      instead of transparency\n"
                     "  -q, --quiet         no warnings about unsupported content\n"
                     "  -h, --help          this text\n"
                     "\n"
                     "INPUT \"-\" reads standard input.  Exit status: 0 drawn, 1 a file could not\n"
                     "be read or written, 2 bad arguments or input that is not SVG.\n";

// What the command line asked for. After parse_arguments returns -1, inputs and output are both
// non-empty, which main and output_in_folder rely on when they call back() on the folder name.
// background has a meaning only when has_background is set.
struct Options {
  std::vector<std::string> inputs;
  std::string output;
  SizeRequest size;
  bool has_background = false;
  uint8_t background[3] = {0, 0, 0};
  bool quiet = false;
};

// Returns the exit status as well as printing, so a caller can report and leave in one return
// statement.
int usage_error(const std::string &message) {
  std::fprintf(stderr, "vekdraw: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

// A positive finite number no larger than kMaxRequest, the whole text.
bool parse_positive(const char *text, double *out) {
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  // Each test catches a different input: end == text an argument without a number, *end trailing
  // text as in "12px", errno a value out of double's range such as 1e999. The comparisons are
  // negated so that NaN, for which both are false, is refused too.
  if (end == text || *end != '\0' || errno != 0 || !(v > 0) || !(v <= kMaxRequest)) return false;
  *out = v;
  return true;
}

// Parses argv into *opts; returns -1 to go on, or an exit status.
int parse_arguments(int argc, char **argv, Options *opts) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    // --name=value spells the value inline.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      // "--width=640" splits at the first '=', so a value may contain further ones. Short options
      // are not split: "-o=x" ends up as an unknown option.
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      has_value = true;
    }
    // Hands out the inline value if there is one, else the next argument, moving i past it so that
    // the loop does not take it for an input. A following argument counts as the value even if it
    // starts with '-', which is what lets "-o -" name standard output.
    auto take_value = [&](std::string *out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    // Help ends the parsing at once, so later arguments go unchecked and no input or output is
    // required; a bad argument before it still fails first.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return kExitOk;
    } else if (arg == "-q" || arg == "--quiet") {
      opts->quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!take_value(&opts->output) || opts->output.empty()) return usage_error(arg + " needs a path");
    } else if (arg == "--width" || arg == "--height" || arg == "--zoom") {
      std::string text;
      double v = 0;
      if (!take_value(&text)) return usage_error(arg + " needs a value");
      if (!parse_positive(text.c_str(), &v))
        return usage_error(arg + " must be a positive number up to 1e6, not '" + text + "'");
      (arg == "--width" ? opts->size.width : arg == "--height" ? opts->size.height : opts->size.zoom) = v;
    } else if (arg == "--background") {
      std::string text;
      Color c;
      if (!take_value(&text)) return usage_error(arg + " needs a colour");
      if (parse_color(text, &c) != ColorParse::Color) return usage_error("not a colour: '" + text + "'");
      opts->has_background = true;
      opts->background[0] = c.r;
      opts->background[1] = c.g;
      opts->background[2] = c.b;
    } else if (arg == "-" || arg.empty() || arg[0] != '-') {
      // A lone "-" lands here rather than among the options, and stands for standard input.
      opts->inputs.push_back(arg);
    } else {
      return usage_error("unknown option " + arg);
    }
  }
  // Checked only after the loop, so inputs and options may come in any order.
  if (opts->inputs.empty()) return usage_error("no input file");
  if (opts->output.empty()) return usage_error("no output given (-o)");
  return -1;
}

// False also when the path does not exist, which main takes as the cue to create the folder. stat
// follows symbolic links, so a link to a folder counts as one.
bool is_directory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string base_name(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Never returns an empty string: "a.svg" gives "." and "/a.svg" gives "/". render_one passes the
// result on as base_dir, and an empty base_dir makes load_image refuse every image file.
std::string dir_name(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// DIR/NAME.png for input NAME.svg (or NAME.svgz, or any other name).
std::string output_in_folder(const std::string &folder, const std::string &input) {
  std::string name = input == "-" ? "stdin" : base_name(input);
  size_t dot = name.find_last_of('.');
  // Only the last extension goes, so "pics/a.b.svg" in folder "out" becomes "out/a.b.png". A dot
  // in first place is part of the name: ".svg" becomes ".svg.png".
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  std::string dir = folder;
  if (dir.back() != '/') dir += '/';
  return dir + name + ".png";
}

// Appends to *out, so the caller passes an empty vector. On false, *error is set and *out may hold
// part of the input.
bool read_all(const std::string &path, std::vector<char> *out, std::string *error) {
  const bool from_stdin = path == "-";
  std::FILE *file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  // fopen can succeed on a folder when opening for reading, with only the later reads failing;
  // asking first gives a clearer message.
  if (!from_stdin && is_directory(path)) {
    std::fclose(file);
    *error = "is a folder";
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Tested per chunk before it is stored, because the length of standard input is not known
    // ahead; the vector thus never exceeds the limit.
    if (out->size() + n > Limits().max_input_bytes) {
      *error = "larger than the limit of " + std::to_string(Limits().max_input_bytes) + " bytes";
      if (!from_stdin) std::fclose(file);
      return false;
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  // fread returns 0 at the end of the file and on an error alike, so only this flag tells them
  // apart.
  const bool failed = std::ferror(file) != 0;
  if (!from_stdin) std::fclose(file);
  if (failed) *error = "read error";
  return !failed;
}

// Takes one input through reading, parsing, sizing, drawing and writing, and stops at the first
// step that fails. Failures to read or write give kExitFile, failures to parse or size kExitUsage.
// Messages go to stderr, so they do not mix with a PNG sent to standard output.
int render_one(const Options &opts, const std::string &input, const std::string &output) {
  const std::string shown = input == "-" ? "<stdin>" : input;
  std::vector<char> text;
  std::string error;
  if (!read_all(input, &text, &error)) {
    std::fprintf(stderr, "vekdraw: %s: %s\n", shown.c_str(), error.c_str());
    return kExitFile;
  }
  ParseOptions parse_options;
  // Standard input has no folder against which relative image paths could be resolved, so base_dir
  // keeps its default there.
  if (input != "-") parse_options.base_dir = dir_name(input);
  Document doc;
  Diagnostics diag;
  const bool parsed = parse_svg(text.data(), text.size(), parse_options, &doc, &diag);
  if (!opts.quiet)
    for (const std::string &w : diag.warnings)
      std::fprintf(stderr, "vekdraw: %s: warning: %s\n", shown.c_str(), w.c_str());
  if (!parsed) {
    // Errors without a position leave the line at 0 and are printed without the line and column.
    if (diag.line > 0)
      std::fprintf(stderr, "vekdraw: %s:%d:%d: %s\n", shown.c_str(), diag.line, diag.column, diag.error.c_str());
    else
      std::fprintf(stderr, "vekdraw: %s: %s\n", shown.c_str(), diag.error.c_str());
    return kExitUsage;
  }
  OutputSize size;
  if (!output_size(doc, opts.size, &size, &error)) {
    std::fprintf(stderr, "vekdraw: %s: %s\n", shown.c_str(), error.c_str());
    return kExitUsage;
  }
  // Made only once output_size has accepted the request, so a refused size never reaches the
  // canvas.
  Canvas canvas(size.width, size.height);
  std::vector<std::string> warnings;
  render_document(doc, size.view, &canvas, &warnings);
  if (!opts.quiet)
    for (const std::string &w : warnings) std::fprintf(stderr, "vekdraw: %s: warning: %s\n", shown.c_str(), w.c_str());
  // A null background keeps the transparency; otherwise the drawing is laid on the opaque colour.
  std::vector<uint8_t> rgba = canvas.straight_rgba(opts.has_background ? opts.background : nullptr);
  if (!png_write_file(output, rgba.data(), size.width, size.height, &error)) {
    std::fprintf(stderr, "vekdraw: %s\n", error.c_str());
    return kExitFile;
  }
  return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
  Options opts;
  int status = parse_arguments(argc, argv, &opts);
  if (status >= 0) return status;
  const bool to_folder = opts.output.back() == '/' || is_directory(opts.output);
  // With a plain file as output, each input would overwrite the picture of the one before.
  if (opts.inputs.size() > 1 && !to_folder) return usage_error("several inputs need -o FOLDER/");
  // A folder that does not exist yet is made (one level, as mkdir does).
  if (to_folder && !is_directory(opts.output) && mkdir(opts.output.c_str(), 0777) != 0) {
    std::fprintf(stderr, "vekdraw: %s: %s\n", opts.output.c_str(), std::strerror(errno));
    return kExitFile;
  }
  status = kExitOk;
  for (const std::string &input : opts.inputs) {
    const std::string output = to_folder ? output_in_folder(opts.output, input) : opts.output;
    int s;
    // Caught per input, so one drawing that exhausts memory does not keep the remaining ones from
    // being rendered.
    try {
      s = render_one(opts, input, output);
    } catch (const std::bad_alloc &) {
      std::fprintf(stderr, "vekdraw: %s: out of memory\n", input.c_str());
      s = kExitFile;
    }
    // Keeps the maximum, not the last: results 0, 2, 1 end in status 2.
    if (s > status) status = s;
  }
  return status;
}
