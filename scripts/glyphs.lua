-- Turns a glyph sheet into 16-colour Windows bitmaps and a resource script
-- that names them.
--
--   lua5.4 scripts/glyphs.lua SHEET OUTDIR RCFILE
--
-- A sheet holds pictures one after another: a line with the resource name,
-- then the picture's rows, one character a pixel, all rows of one length.
-- Characters 0-9 and a-f (lower case, so that a name such as "B1" or "FB6"
-- is never taken for a row) are the indices of the standard 16-colour
-- palette (0 black, 7 silver, 8 grey, f white, ...); "." is silver, the face
-- colour that a speed button draws as transparent. Blank lines and lines starting
-- with "#" are skipped.

local sheet, outdir, rcfile = arg[1], arg[2], arg[3]
if not (sheet and outdir and rcfile) then
  io.stderr:write("usage: glyphs.lua SHEET OUTDIR RCFILE\n")
  os.exit(2)
end

local palette = {
  0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
  0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
  0x00FFFF, 0xFFFFFF,
}

local function fail(line, text)
  io.stderr:write(string.format("%s:%d: %s\n", sheet, line, text))
  os.exit(1)
end

local pictures, current = {}, nil
local n = 0
for line in io.lines(sheet) do
  n = n + 1
  line = line:gsub("%s+$", "")
  if line == "" or line:sub(1, 1) == "#" then
    -- skipped
  elseif line:match("^[0-9a-f%.]+$") and current then
    if #current.rows > 0 and #line ~= #current.rows[1] then
      fail(n, "row of another length than the picture's first")
    end
    table.insert(current.rows, line)
  elseif line:match("^[%a_][%w_]*$") then
    current = { name = line, rows = {}, line = n }
    table.insert(pictures, current)
  else
    fail(n, "neither a resource name nor a row of pixels")
  end
end

local function u16(v) return string.pack("<I2", v) end
local function u32(v) return string.pack("<I4", v) end

local function index_of(c)
  if c == "." then return 7 end
  return tonumber(c, 16)
end

local function bitmap(p)
  local h, w = #p.rows, #p.rows[1]
  local stride = ((w * 4 + 31) // 32) * 4
  local rows = {}
  for y = h, 1, -1 do -- bottom-up
    local row, bytes = p.rows[y], {}
    for x = 1, w, 2 do
      local hi = index_of(row:sub(x, x))
      local lo = x + 1 <= w and index_of(row:sub(x + 1, x + 1)) or 0
      table.insert(bytes, string.char(hi * 16 + lo))
    end
    local s = table.concat(bytes)
    rows[#rows + 1] = s .. string.rep("\0", stride - #s)
  end
  local pixels = table.concat(rows)
  local pal = {}
  for _, rgb in ipairs(palette) do
    pal[#pal + 1] = string.char(rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0)
  end
  pal = table.concat(pal)
  local offset = 14 + 40 + #pal
  return "BM" .. u32(offset + #pixels) .. u32(0) .. u32(offset) ..
         u32(40) .. u32(w) .. u32(h) .. u16(1) .. u16(4) .. u32(0) ..
         u32(#pixels) .. u32(2835) .. u32(2835) .. u32(16) .. u32(0) ..
         pal .. pixels
end

local rc = { "// Made from " .. sheet:match("[^/]*$") .. "; do not edit.\n" }
for _, p in ipairs(pictures) do
  if #p.rows == 0 then fail(p.line, "picture without rows") end
  local path = outdir .. "/" .. p.name .. ".bmp"
  local f = assert(io.open(path, "wb"))
  f:write(bitmap(p))
  f:close()
  rc[#rc + 1] = string.format('%s BITMAP "%s"\n', p.name, path)
end
local f = assert(io.open(rcfile, "w"))
f:write(table.concat(rc))
f:close()
