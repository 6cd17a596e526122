// Shopping cart of the exported site.
var colpari = '#FFFFFF';
var coldisp = '#EEEEEE';
var VortaK_items = [];

function VortaK_load()
{
  try {
    if (window.localStorage) {
      var text = window.localStorage.getItem('VortaCart');
      if (text) VortaK_items = JSON.parse(text);
    }
  } catch (e) { }
}

function VortaK_save()
{
  try {
    if (window.localStorage) window.localStorage.setItem('VortaCart', JSON.stringify(VortaK_items));
  } catch (e) { }
}

function VortaK_html(text)
{
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function MyShowCart(evenColor, oddColor)
{
  VortaK_load();
  var totals = {};
  var rows = '';
  for (var i = 0; i < VortaK_items.length; i++) {
    var item = VortaK_items[i];
    var amount = item.price * item.count;
    totals[item.currency] = (totals[item.currency] || 0) + amount;
    rows += '<tr style="background-color:' + (i % 2 == 0 ? evenColor : oddColor) + '"><td>' + VortaK_html(item.code) +
            '</td><td>' + VortaK_html(item.description) + '</td><td>' + item.count + '</td><td>' +
            VortaK_html(item.currency) + ' ' + amount.toFixed(2) + '</td></tr>';
  }
  var sums = '';
  for (var currency in totals)
    sums += '<p>' + VortaK_html(currency) + ' ' + totals[currency].toFixed(2) + '</p>';
  var cart = open('', 'vortacart', 'height=300,width=500,resizable=1,scrollbars=1');
  if (!cart) return;
  cart.document.open();
  cart.document.write('<html><head><title></title></head><body><table border="1">' + rows + '</table>' + sums +
                      '</body></html>');
  cart.document.close();
}

function MyAddAndShowCart(code, price, currency, description, evenColor, oddColor)
{
  VortaK_load();
  var found = false;
  for (var i = 0; i < VortaK_items.length; i++) {
    if (VortaK_items[i].code == code) {
      VortaK_items[i].count++;
      found = true;
    }
  }
  if (!found)
    VortaK_items.push({code: code, price: parseFloat(price) || 0, currency: currency, description: description, count: 1});
  VortaK_save();
  MyShowCart(evenColor, oddColor);
}
