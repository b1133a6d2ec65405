// The I/O floor for the count: reads Adatok.txt in large blocks, takes the
// flight number and the two numbers of each well-formed line, and writes each
// trace line with one write. It does no more than the output rules demand,
// so its time is the least any implementation can take.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Write(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = write(1, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

long Number(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  long v = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    v = v * 10 + (s.front() - '0');
    s.remove_prefix(1);
  }
  return v;
}

struct Count {
  std::string prev, key, line;
  bool first = true, low = false;
  long db = 0;

  void Record(std::string_view s) {
    if (s.empty()) {
      key.assign(1, ' ');
    } else {
      const std::size_t sp = s.find(' ');
      key.assign(s.substr(0, sp));
    }
    if (!first) {
      line.assign(key).append(",").append(prev).append("\n");
      Write(line);
      if (key != prev) {
        db += low;
        low = false;
      }
    }
    first = false;
    if (!s.empty()) {
      s.remove_prefix(s.find(' ') + 1);
      s.remove_prefix(s.find(' ') + 1);
      const long seats = Number(s);
      const long passengers = Number(s);
      low = low || passengers < seats / 2;
    }
    prev.swap(key);
  }
};

}  // namespace

int main() {
  Write("Hello world!\n");
  const int fd = open("Adatok.txt", O_RDONLY);
  if (fd < 0) {
    Write("Hibas fajlnev\n");
    return 1;
  }
  static char buf[1 << 16];
  std::string carry;
  Count c;
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    const char* p = buf;
    const char* end = buf + n;
    while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
      if (carry.empty()) {
        c.Record(std::string_view(p, lf - p));
      } else {
        carry.append(p, lf);
        c.Record(carry);
        carry.clear();
      }
      p = lf + 1;
    }
    carry.append(p, end);
  }
  if (!carry.empty()) c.Record(carry);
  if (!c.first) {
    c.line.assign(c.prev).append(",").append(c.prev).append("\n");
    Write(c.line);
  }
  Write(std::to_string(c.db) + " db jaratnal fordul elo\n alacsony kihasznaltsag\n");
  return 0;
}
