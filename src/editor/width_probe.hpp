#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "editor/probe_marks.hpp"
#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"

namespace ccommit {

// The columns a row needs for the probe: the widest sample takes 18 where
// a joiner takes six, and the marks are within 24 (probe_marks.hpp).
inline constexpr std::size_t kProbeColumns = 24;

// The widths that `measured` tells, as ExplainMeasures says, at a terminal
// whose grapheme cluster mode (DECRPM 2027) is `cluster_mode`, when it
// said.
ExplainedMeasures ExplainProbeAnswer(const MeasuredColumns& measured,
                                     std::optional<std::size_t> cluster_mode);

// The column of sample `sample` (in the order of kWidthSamples) in
// `measured`.
std::optional<std::size_t>& SampleColumns(MeasuredColumns& measured, std::size_t sample);

// Appends what asks where the cursor is at `column` (from 1) of its row: CR,
// the cursor moved right, a position request (DSR 6).
void AppendProbeMark(std::string& out, std::size_t column);
// Appends, for each of kWidthSamples[first, last), CR, the sample drawn
// from the row's first column, and a position request: the reply's column,
// less one, is the sample's width.
void AppendProbeSamples(std::string& out, std::size_t first, std::size_t last);

// Asks the terminal, once, how wide it draws the characters that terminals
// disagree on (kWidthSamples: one of each class, and a pictograph of each
// Unicode version that added wide ones, which tells how old the terminal's
// width table is). This first write, before the first prompt, asks for the
// first kFirstSamples: a cursor position request (DSR 6, answered by CPR)
// at the run's start mark (probe_marks.hpp), then each sample drawn from
// the row's first column and followed by a cursor position request, whose
// reply tells how far it took the cursor, then one at the run's end mark;
// then the row is erased (EL), and a device attributes request (DA1),
// which every terminal but Emacs term answers, fences the lot: once its
// reply is in, nothing more of this write comes. The rest of the samples,
// and what the terminal is, are asked in parts once these are in
// (probe_parts.hpp): the replies to any one write fit in the 64 bytes that
// libvterm (Emacs vterm) keeps of them, dropping or cutting the rest. The
// sequences are those of control_sequences.hpp.
//
// The measures count only when they are all in, each between its run's two
// marks on the start mark's row: a report lost or doubled would pair the
// reports after it with the wrong samples, so then every width keeps its
// default. The replies owed to an earlier run (whose marks differ) are
// taken but not used: reports before this run's start mark or of another
// row, and a fence before this run's reports; such a fence does not end the
// wait for this run's own replies. A fence with no report at all before it
// tells that the terminal does not report positions.
//
// A key that reads like a report (ESC [ 1 ; 2 R is a modified F3 in some
// terminals: row 1, columns 2 to 16) is never taken for a mark, nor for a
// report of another row.
class WidthProbe {
 public:
  // The samples of the first write: with the two marks, six reports of at
  // most 9 bytes (a row below 1000), and libvterm's DA1 of 7.
  static constexpr std::size_t kFirstSamples = 4;

  explicit WidthProbe(ProbeMarks marks = RunProbeMarks()) : marks_(marks) {}

  // What to write, at the start of an empty row of the tool's own, in one
  // write: the samples are drawn and erased before the terminal shows them.
  // The cursor ends at the row's first column.
  static std::string Request() { return Request(RunProbeMarks()); }
  static std::string Request(const ProbeMarks& marks);

  // Takes `reply` when it belongs to a probe's answer, this run's or an
  // earlier one's: true then.
  bool Take(const TerminalReply& reply);
  // Whether every report of this run's probe has come, in order: the widths
  // are known then, whether or not the fence ever comes.
  bool measured() const { return stage_ == Stage::kMeasured; }
  // Whether this run's fence has come.
  bool answered() const { return fenced_; }
  // Whether the terminal answers cursor position requests: known once the
  // probe is answered.
  bool reports_positions() const { return measured(); }
  // The columns that the replies told for each of the first samples, once
  // measured.
  MeasuredColumns Measured() const;
  // The widths that the replies tell of, defaults where they told nothing
  // or what no way of drawing explains, and the measures left unexplained.
  ExplainedMeasures Explained() const { return ExplainProbeAnswer(Measured(), std::nullopt); }
  TerminalWidths Widths() const { return Explained().widths; }

 private:
  static constexpr std::size_t kSamples = kFirstSamples;

  enum class Stage {
    kBeforeStart,  // this run's start mark not in yet
    kSamples,      // the samples' reports coming, on the start mark's row
    kMeasured,     // the end mark came right after the last sample's report
  };

  bool TakePosition(const TerminalReply& reply);
  bool TakeFence();
  // The start mark's report came, of `row`: the samples' come next.
  void Start(std::size_t row);
  // Back to waiting for this run's start mark, nothing measured.
  void StartOver();
  // Notes a reply taken that this run's probe cannot use.
  bool TakeOthers();

  ProbeMarks marks_;
  Stage stage_ = Stage::kBeforeStart;
  std::size_t row_ = 0;      // of the start mark's report, once it is in
  std::size_t reports_ = 0;  // the samples' reports taken since
  std::array<std::optional<std::size_t>, kSamples> columns_;
  // Reports not this run's were taken since the last fence: a fence now
  // ends an earlier run's answer.
  bool others_ = false;
  bool fenced_ = false;
};

}  // namespace ccommit
