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
        (term-char-mode)
        (term-reset-size rows columns))
      name)))

(defun ccommit-emu-send (name file)
  "Types the text in FILE at the term buffer NAME."
  (with-current-buffer name
    (term-send-raw-string (ccommit-emu--read file)))
  t)

(defun ccommit-emu-resize (name columns rows)
  (with-current-buffer name
    (term-reset-size rows columns))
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
