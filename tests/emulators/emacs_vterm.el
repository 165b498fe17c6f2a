;;; emacs_vterm.el --- vterm buffers for emacs_vterm_driver.py  -*- lexical-binding: t -*-

;; Loaded into an Emacs daemon; each function is called with emacsclient
;; --eval. Text goes both ways through files. Debian's elpa-vterm and
;; emacs-libvterm provide vterm and its module.

(require 'cl-lib)
(require 'subr-x)
(require 'json)
(dolist (directory (file-expand-wildcards "/usr/share/emacs/site-lisp/elpa*/vterm-*"))
  (add-to-list 'load-path directory))
(setq vterm-always-compile-module nil)
(require 'vterm)

(defun ccommit-vt--read-bytes (file)
  "The bytes of FILE, as a unibyte string: sent as they are."
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (insert-file-contents-literally file)
    (buffer-string)))

(defun ccommit-vt--quote (word)
  (concat "'" (replace-regexp-in-string "'" "'\\\\''" word) "'"))

(defun ccommit-vt-start (name program arguments environment directory columns rows)
  "A vterm buffer NAME running PROGRAM with ARGUMENTS and the variables
ENVIRONMENT (vterm adds its own: TERM, INSIDE_EMACS=vterm), in
DIRECTORY, COLUMNS by ROWS."
  (let ((process-environment environment)
        (default-directory (file-name-as-directory directory))
        (vterm-shell (mapconcat #'ccommit-vt--quote (cons program arguments) " "))
        (vterm-min-window-width 1)
        (vterm-kill-buffer-on-exit nil)
        (vterm-max-scrollback 1000))
    (with-current-buffer (get-buffer-create name)
      (cl-letf (((symbol-function 'window-body-width) (lambda (&rest _) columns))
                ((symbol-function 'window-body-height) (lambda (&rest _) rows)))
        (vterm-mode))
      name)))

(defun ccommit-vt-send (name file)
  "Types the bytes in FILE at the vterm buffer NAME."
  (with-current-buffer name
    (process-send-string vterm--process (ccommit-vt--read-bytes file)))
  t)

(defun ccommit-vt-resize (name columns rows)
  "Resizes the vterm buffer NAME as a resize of its window does: libvterm
takes the new size, then the pty (which sends the program SIGWINCH)."
  (with-current-buffer name
    (let ((inhibit-read-only t))
      (vterm--set-size vterm--term rows columns))
    (set-process-window-size vterm--process rows columns)
    (setq-local ccommit-vt--size (cons columns rows)))
  t)

(defvar-local ccommit-vt--size nil)

(defun ccommit-vt-snapshot (name file columns rows)
  "Writes to FILE, as JSON: the lines of the vterm buffer NAME (its
history, then its screen's rows), the line of the screen's first row, and
the cursor's column (as Emacs counts it) and line, from 0."
  (with-current-buffer name
    (let ((inhibit-read-only t))
      (vterm--redraw vterm--term))
    (let* ((size (or ccommit-vt--size (cons columns rows)))
           (text (buffer-substring-no-properties (point-min) (point-max)))
           ;; Every row ends with a line feed, the last one too.
           (lines (split-string (string-remove-suffix "\n" text) "\n"))
           (snapshot
            (list (cons "lines" (vconcat lines))
                  (cons "top" (max 0 (- (length lines) (cdr size))))
                  (cons "x" (current-column))
                  (cons "y" (1- (line-number-at-pos (point))))
                  (cons "columns" (car size))
                  (cons "rows" (cdr size)))))
      (let ((coding-system-for-write 'utf-8))
        (with-temp-file file
          (insert (json-encode snapshot))))))
  t)

(defun ccommit-vt-kill (name)
  (when (get-buffer name)
    (let ((process (get-buffer-process name)))
      (when process
        (set-process-query-on-exit-flag process nil)
        (delete-process process)))
    (kill-buffer name))
  t)

;;; emacs_vterm.el ends here
