;;; emacs_term.el --- term buffers for emacs_term_driver.py  -*- lexical-binding: t -*-

;; Loaded into an Emacs daemon; each function is called with emacsclient
;; --eval. Text goes both ways through files, as UTF-8.

(require 'term)
(require 'json)

(defun ccommit-emu--read (file)
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (insert-file-contents-literally file)
    (decode-coding-string (buffer-string) 'utf-8)))

;; Term places a run of text that it reads at once by its count of
;; characters, not by their columns: a wide text wraps wherever the pty
;; happened to cut what the program wrote. Term is given what it reads a
;; character at a time instead, each with the zero-width characters that
;; follow it (combining marks, selectors, joiners: given on their own,
;; term deletes them as it overwrites the text after them), so that each
;; wraps by the columns before it, however the program's writes were cut.

(defun ccommit-emu--byte (string index)
  (let ((c (aref string index)))
    (if (>= c #x3fff00) (- c #x3fff00) c)))

(defun ccommit-emu--size (string index)
  "The bytes of the UTF-8 character that starts at INDEX of STRING."
  (let ((lead (ccommit-emu--byte string index)))
    (cond ((< lead #xc0) 1) ((< lead #xe0) 2) ((< lead #xf0) 3) (t 4))))

(defun ccommit-emu--zero-width-p (string index size)
  "Whether the character of SIZE bytes at INDEX of STRING takes no column."
  (and (> size 1)
       (let ((decoded (decode-coding-string
                       (string-to-unibyte (substring string index (+ index size))) 'utf-8 t)))
         (and (= (length decoded) 1) (zerop (char-width (aref decoded 0)))))))

(defun ccommit-emu--by-character (filter)
  "A process filter that gives FILTER what a program writes a character
at a time, with the zero-width characters after it; the bytes of a
character not yet all read wait for the rest."
  (let ((pending ""))
    (lambda (process output)
      (let* ((text (concat pending output))
             (length (length text))
             (start 0)
             (index 0))
        (while (and (< index length)
                    (<= (+ index (ccommit-emu--size text index)) length))
          (let ((size (ccommit-emu--size text index)))
            (when (and (> index start) (not (ccommit-emu--zero-width-p text index size)))
              (funcall filter process (substring text start index))
              (setq start index))
            (setq index (+ index size))))
        (setq pending (substring text index))
        (when (> index start)
          (funcall filter process (substring text start index)))))))

(defun ccommit-emu-start (name program arguments environment directory columns rows)
  "A term buffer NAME running PROGRAM with ARGUMENTS and only the variables
ENVIRONMENT, in DIRECTORY, COLUMNS by ROWS, in char mode."
  (let ((process-environment environment)
        (default-directory (file-name-as-directory directory)))
    (let ((buffer (get-buffer-create name)))
      (with-current-buffer buffer
        (term-mode)
        (setq term-width columns term-height rows)
        (term-exec buffer name program nil arguments)
        (let ((process (get-buffer-process buffer)))
          (set-process-filter process (ccommit-emu--by-character
                                       (process-filter process))))
        (term-char-mode)
        (term-reset-size rows columns))
      name)))

(defun ccommit-emu-send (name file)
  "Types the text in FILE at the term buffer NAME."
  (with-current-buffer name
    (term-send-raw-string (ccommit-emu--read file)))
  t)

(defun ccommit-emu-resize (name columns rows)
  "Resizes the term buffer NAME as a resize of its window does: term takes
the new size, then the pty (which sends the program SIGWINCH)."
  (with-current-buffer name
    (term-reset-size rows columns)
    (set-process-window-size (get-buffer-process (current-buffer)) rows columns))
  t)

(defun ccommit-emu-snapshot (name file)
  "Writes to FILE, as JSON: the lines of the term buffer NAME, the line of
its screen's first row, the cursor's column and line (from 0), and the
terminal's size."
  (with-current-buffer name
    (let* ((process (get-buffer-process (current-buffer)))
           (cursor (if process (marker-position (process-mark process)) (point)))
           (home (marker-position term-home-marker))
           (text (buffer-substring-no-properties (point-min) (point-max)))
           (snapshot
            (list (cons "lines" (vconcat (split-string text "\n")))
                  (cons "top" (1- (line-number-at-pos home)))
                  (cons "x" (save-excursion (goto-char cursor) (current-column)))
                  (cons "y" (1- (line-number-at-pos cursor)))
                  (cons "columns" term-width)
                  (cons "rows" term-height))))
      (let ((coding-system-for-write 'utf-8))
        (with-temp-file file
          (insert (json-encode snapshot))))))
  t)

(defun ccommit-emu-kill (name)
  (when (get-buffer name)
    (let ((process (get-buffer-process name)))
      (when process
        (set-process-query-on-exit-flag process nil)
        (delete-process process)))
    (kill-buffer name))
  t)

;;; emacs_term.el ends here
