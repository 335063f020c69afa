// The site file: a directional site as TOML text, and the site on disk with
// the network files it names. The text names each network by a path
// relative to the site file's folder:
//
//   # vespad site
//   format = 1
//   label = "Day pattern"
//   freq_mhz = 1.0
//   power_kw = 5.0          # the nominal power, into the common point
//   z0 = 50.0               # the transmitter's line
//   common_r = 50.0         # what the branches in parallel present
//   common_network = "common.toml"
//   common_phase_deg = -90.0
//
//   [[tower]]               # 2 to 6; the first is the reference
//   ratio = 1.0             # its base current against tower 1's
//   phase_deg = 0.0
//   z_r = [36.0, 20.5]      # its row of the impedance matrix: R and X
//   z_x = [20.0, -15.0]     #   against every tower, ohms at the carrier
//   tuning = "tower1-tuning.toml"
//   tuning_shape = "tee"    # or "pi": what the design makes
//   tuning_phase_deg = -90.0
//   line_degrees = 90.0     # the line: its length at the carrier,
//   line_z0 = 50.0          #   its impedance (0: no line)
//   phasing = "tower1-phasing.toml"
//   phasing_shape = "tee"
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "array/site.h"

namespace store {

inline constexpr int kSiteFormat = 1;

// Reads the text of a site file into `out`, its networks empty (read_site
// reads them). False with "NAME:LINE:COLUMN: what is wrong" in `error`,
// naming the key and what is allowed; `out` is then as it was.
bool parse_site(std::string_view text, const std::string& name, vespad::array::Site& out,
                std::string& error);

// The text of a site file for `site`; parse_site of it gives the site back
// (its networks aside) bit for bit.
std::string format_site(const vespad::array::Site& site);

// Whether `path`, as a site file names a network, is one the program
// follows: relative, within the site's folder (no "..", no empty or "."
// component), of printable characters. Empty when it is; else why not.
std::string network_path_problem(std::string_view path);

// Whether the network file `rel` (a path network_path_problem admits) is
// one the site may read or write from its folder `folder`: no part of the
// path a symbolic link (each folder opened from the one above it with
// O_NOFOLLOW), and the file, where it exists, a regular file. Empty when it
// is (a file not there yet included); else why not, saying what is allowed.
std::string network_file_problem(const std::string& folder, const std::string& rel);

// The site file at `path` and every network file it names (relative to its
// folder), each refused as its own reader refuses it; a network the site
// names that does not exist is refused at the key that names it.
bool read_site(const std::string& path, vespad::array::Site& out, std::string& error);

// Whether `text` is a site file rather than a network file: TOML with
// [[tower]] tables (or, where it is not TOML at all, a line that opens one,
// so that a broken site file is refused as a site file).
bool is_site_text(std::string_view text);

// read_site on text already read: the networks named relative to `folder`.
bool read_site_text(std::string_view text, const std::string& name, const std::string& folder,
                    vespad::array::Site& out, std::string& error);

// The folder of the file at `path` ("." for a bare name).
std::string folder_of(const std::string& path);

// A site file held by a run: open and locked (flock, exclusive) for as
// long as the run has it, so that a second vespad is refused, as a network
// file open in a vespad is; a write of the site through it (write_site)
// keeps the new file locked with no instant unlocked.
class SiteHold {
 public:
  // Null with "PATH is open in another vespad (process 1234 (vespad))" or
  // why the file cannot be opened. Where the file system cannot lock, the
  // file is held all the same, unlocked.
  static std::unique_ptr<SiteHold> take(const std::string& path, std::string& error);
  ~SiteHold();
  SiteHold(const SiteHold&) = delete;
  SiteHold& operator=(const SiteHold&) = delete;
  int fd() const { return fd_; }
  // The newly written file's locked descriptor takes the old one's place.
  void replace(int fd);
  // Whether the file at `path` is no longer the one this run read or last
  // wrote (another file put in its place, or this one written to by another
  // program: its device, inode, size or modification time changed).
  bool changed(const std::string& path) const;

 private:
  explicit SiteHold(int fd);
  void remember();
  int fd_ = -1;
  unsigned long long dev_ = 0, ino_ = 0;
  long long size_ = 0, mtime_ns_ = 0;
};

// Writes each network of `site` to the file it names (a network not empty
// that names none is given "SITE-towerN-tuning.toml" and the like, beside
// the site file), then the site file itself; each atomically and never
// through a link, as write_output writes. False with "PATH: why" and the
// files not yet written left as they were.
// With `hold` (the site file held by this run), the site file is written
// through it, its mode kept and the new file locked at once; a site file
// another program changed since is not overwritten (nor any network).
bool write_site(const std::string& path, vespad::array::Site& site, std::string& error,
                SiteHold* hold = nullptr);

}  // namespace store
