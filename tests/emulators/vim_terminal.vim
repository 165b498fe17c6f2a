" Loaded by vim_driver.py into a `vim -N -u NONE`: the one window shows a
" terminal, as large as the window, and the driver asks for what Vim shows
" over a JSON channel (g:ccommit_channel, a socket the driver listens on).

set encoding=utf-8 laststatus=0 cmdheight=1 noshowmode noruler noshowcmd
set shortmess+=I termwinscroll=100000

" Runs `command` in `directory` in a terminal in the current window, in
" Terminal-Job mode; gives the terminal's buffer.
function CcommitStart(command, directory)
  return term_start(a:command, {'curwin': 1, 'cwd': a:directory})
endfunction

" Types `text` at the terminal of `buffer`, as its keys.
function CcommitSend(buffer, text)
  call term_sendkeys(a:buffer, a:text)
  return 1
endfunction

" The first `columns` cells of the screen's `row` as Vim drew them: a
" character that Vim counts two columns wide covers the next cell too, which
" may still hold what was drawn there before (unseen), so it is passed over.
function s:Row(row, columns)
  let text = ''
  let column = 1
  while column <= a:columns
    let cell = screenstring(a:row, column)
    let text ..= cell
    let column += strwidth(strcharpart(cell, 0, 1)) > 1 ? 2 : 1
  endwhile
  return text
endfunction

" What Vim shows of the terminal of `buffer`: the rows that scrolled off its
" top (from the one after the first `skip`) as its buffer holds them, then
" the rows of its window as Vim drew them; the terminal's cursor and size,
" the window's size and Vim's mode.
function CcommitScreen(buffer, skip)
  redraw
  let [rows, columns] = term_getsize(a:buffer)
  let scrolled = term_getscrolled(a:buffer)
  let history = scrolled > a:skip ? getbufline(a:buffer, a:skip + 1, scrolled) : []
  let screen = []
  for row in range(1, min([rows, winheight(0)]))
    call add(screen, s:Row(row, min([columns, winwidth(0)])))
  endfor
  let [row, column; _] = term_getcursor(a:buffer)
  return {'history': history, 'screen': screen, 'cursor': [column - 1, row - 1],
        \ 'size': [columns, rows], 'window': [winwidth(0), winheight(0)],
        \ 'scrolled': scrolled, 'mode': mode()}
endfunction

let g:ccommit_channel_handle = ch_open(g:ccommit_channel, {'mode': 'json'})
